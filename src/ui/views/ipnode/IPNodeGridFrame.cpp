/*
 * The shared base of the IP node grids. It builds a record set of IP node fields, a grid over it,
 * a filter box, a busy indicator and four buttons. It routes the record set's events to handlers
 * that check a row before it posts, copy it into the project's node list after posting, and report
 * adds, updates and deletes through FReports. FillGrid sets FInternalEdit through TInternalEdit so
 * those handlers stand aside. Check Online starts a check that a 100 ms timer polls, writing each
 * outcome through the subclass's WriteCheckResult, with the buttons disabled until it is done.
 */
#include "views/ipnode/IPNodeGridFrame.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppMessageUnit.h"
#include "app/DeviceLibrary.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"
#include "common/ObjectID.h"
#include "grid/ProgressDelegate.h"

namespace kvz::ui {

namespace {

// The poll period of the online check: a check whose answers take one second is polled about ten
// times.
constexpr int kCheckTickMs = 100;

// Fills the rows while the record set's handlers stand aside.
class TInternalEdit {
 public:
  // Saves the flag's old value and sets it; the destructor restores the saved value, so nested
  // guards unwind correctly and stack unwinding from an exception restores it too.
  explicit TInternalEdit(bool& flag) : FFlag(flag), FOld(flag) { FFlag = true; }
  ~TInternalEdit() { FFlag = FOld; }
  TInternalEdit(const TInternalEdit&) = delete;
  TInternalEdit& operator=(const TInternalEdit&) = delete;

 private:
  bool& FFlag;
  bool FOld;
};

}  // namespace

TIPNodeGridFrame::TIPNodeGridFrame(TIPNodeGridVariant variant, QWidget* parent)
    : TBaseContentFrame(parent), FVariant(variant) {
  // The record set's hooks forward to the members below; the new-record and post handlers skip
  // their work while FInternalEdit is set.
  MQuery.CreateDataSet(IPNodeFields());
  MQuery.OnNewRecord = [this] { MQueryNewRecord(); };
  MQuery.BeforePost = [this] { MQueryBeforePost(); };
  MQuery.AfterPost = [this] { MQueryAfterPost(); };
  MQuery.BeforeDelete = [this] { MQueryBeforeDelete(); };
  MQuery.AfterDelete = [this] { MQueryAfterDelete(); };

  // The grid's model watches MQuery, which is why the destructor deletes the grid before the
  // members are destroyed.
  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  Edit_Filter = new QLineEdit;
  Edit_Filter->setObjectName("Edit_Filter");
  Edit_Filter->setClearButtonEnabled(true);
  // The filter only hides rows in the view, while the records stay in the record set, which is why
  // Edit and Delete ask CurrentRowShown.
  connect(Edit_Filter, &QLineEdit::textChanged, MGrid, &TDBGrid::SetFilterText);
  FIndicator = new QProgressBar;
  FIndicator->setObjectName("ActivityIndicator");
  // A range of 0 to 0 makes the bar an indeterminate busy indicator; it stays hidden until
  // ShowBusy(true).
  FIndicator->setRange(0, 0);
  FIndicator->setMaximumWidth(120);
  FIndicator->hide();

  FButtonPanel = new QHBoxLayout;
  Btn_Add = NewButton("Btn_Add", FButtonPanel);
  Btn_Delete = NewButton("Btn_Delete", FButtonPanel);
  Btn_Edit = NewButton("Btn_Edit", FButtonPanel);
  Btn_CheckOnline = NewButton("Btn_CheckOnline", FButtonPanel);
  connect(Btn_Add, &QPushButton::clicked, this, Guarded([this](bool) { Btn_AddClick(); }));
  connect(Btn_Edit, &QPushButton::clicked, this, Guarded([this](bool) { Btn_EditClick(); }));
  connect(Btn_Delete, &QPushButton::clicked, this, Guarded([this](bool) { Btn_DeleteClick(); }));
  connect(Btn_CheckOnline, &QPushButton::clicked, this, Guarded([this](bool) { Btn_CheckOnlineClick(); }));

  // The filter sits under the buttons, so the project variant's long button row alone decides the width.
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addLayout(FButtonPanel);
  buttonRow->addStretch();
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(Edit_Filter);
  filterRow->addWidget(FIndicator);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttonRow);
  layout->addLayout(filterRow);
  layout->addWidget(MGrid);

  FCheckTimer.setInterval(kCheckTickMs);
  connect(&FCheckTimer, &QTimer::timeout, this, [this] { CheckTimerTick(); });
  // Edit and Delete follow the row count: a reset covers FillGrid, inserted and removed rows cover
  // Add and Delete.
  connect(&MGrid->Model(), &QAbstractItemModel::modelReset, this, [this] { UpdateEditButtons(); });
  connect(&MGrid->Model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateEditButtons(); });
  connect(&MGrid->Model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateEditButtons(); });
  // Sets Edit and Delete from the current state before any model signal arrives.
  UpdateEditButtons();
}

TIPNodeGridFrame::~TIPNodeGridFrame() {
  // The grid's model watches the record set: it goes first.
  delete MGrid;
}

// Runs on a language change and after SetProject: labels, columns with their translated choices,
// and captions are rebuilt.
void TIPNodeGridFrame::ApplyLanguage() {
  LabelIPNodeFields(MQuery);
  MGrid->SetColumns(Columns());
  MGrid->setAccessibleName(Tx("DM_LABEL_IPNodeConfig"));
  const int uniName = MGrid->Model().ColumnOf("Uni_Name");
  // ColumnOf gives a negative index when the column set lacks Uni_Name; otherwise the column hides
  // when there is no project or the project has Unicode names off.
  if (uniName >= 0) MGrid->setColumnHidden(uniName, FProject == nullptr || !FProject->EnableUnicode);
  Btn_Add->setText(Tx("DM_Btn_Add"));
  Btn_Edit->setText(Tx("DM_Btn_Edit"));
  Btn_Delete->setText(Tx("DM_Btn_Delete"));
  Btn_CheckOnline->setText(Tx("DM_Btn_CheckOnline"));
  Edit_Filter->setPlaceholderText(Tx("DM_LABEL_Filter"));
  Edit_Filter->setAccessibleName(Tx("DM_LABEL_Filter"));
}

void TIPNodeGridFrame::SetProject(TProject* project) {
  // FProject is set first because FillGrid and ApplyLanguage both read it.
  FProject = project;
  FillGrid();
  ApplyLanguage();
}

void TIPNodeGridFrame::FillGrid() {
  // Without the guard each appended row would run NewRecord, which makes a new object ID, and the
  // post checks and model inserts; the guard also covers the early return.
  TInternalEdit internal(FInternalEdit);
  MQuery.EmptyDataSet();
  if (FProject == nullptr) return;
  for (const TIPNode& node : FProject->IPNodes)
    if (ShowsNode(node)) AppendIPNodeRow(MQuery, node);
  // Appending leaves the cursor on the last row; First moves it back to the top.
  MQuery.First();
}

void TIPNodeGridFrame::UpdateNode(const std::string& ID) {
  // Nothing is written when the row or the node is missing.
  const int recNo = RecordOfNode(MQuery, ID);
  const TIPNode* node = FProject != nullptr ? FProject->IPNodes.GetNodeByID(ID) : nullptr;
  if (recNo >= 0 && node != nullptr) CopyNamesToRow(MQuery, recNo, *node);
}

void TIPNodeGridFrame::MakePost() {
  // Only edit state posts here; a row still being inserted stays unposted.
  if (MQuery.State() == TDataSetState::dsEdit) MQuery.Post();
}

void TIPNodeGridFrame::QueryLeave() {
  if (MQuery.Editing()) MQuery.Post();
}

// The captions are translated at each call, so the grids rebuild their columns in ApplyLanguage.
std::vector<TGridChoice> TIPNodeGridFrame::NodeTypeChoices() {
  return {{int32_t{ipntNone}, Tx("DM_LABEL_None")}, {int32_t{ipntGL}, Tx("DM_LABEL_GardUnit")},
          {int32_t{ipntCS}, Tx("DM_LABEL_CS")},     {int32_t{ipntDSandIM}, Tx("DM_LABEL_DSIM")},
          {int32_t{ipntDS}, Tx("DM_LABEL_DS")},     {int32_t{IpntIM}, Tx("DM_LABEL_IM")}};
}

std::vector<TGridChoice> TIPNodeGridFrame::ExtendModeChoices() const {
  // The extend mode captions are not translated.
  return {
      {int32_t{ipemExt_None}, "NOEXTEND"}, {int32_t{ipemExt_32}, "RQ_32"}, {int32_t{ipemExt_128}, "RQ_128"}};
}

std::vector<TGridChoice> TIPNodeGridFrame::StateChoices() const {
  // The Update state shows an orange icon and an untranslated caption.
  return {{int32_t{rsOnline}, Tx("DM_LABEL_Online"), StateIcon(Qt::green)},
          {int32_t{rsOffline}, Tx("DM_LABEL_Offline"), StateIcon(Qt::red)},
          {int32_t{rsUnchecked}, Tx("DM_LABEL_Unchecked"), StateIcon(Qt::gray)},
          {int32_t{rsUpdate}, "Update", StateIcon(QColor(255, 165, 0))}};
}

std::vector<TGridChoice> TIPNodeGridFrame::ViewChoices() {
  std::vector<TGridChoice> choices;
  for (const TViewChoice& view : GetViewChoiceList(ViewLibrary(), {"IPG", "GL"}))
    choices.emplace_back(view.Value, QString::fromStdString(view.Caption));
  return choices;
}

void TIPNodeGridFrame::WriteRow(int recNo, std::string_view field, TFieldValue value) {
  // Writes the stored record by index, without edit state or posting, so no handler runs and the
  // cursor does not move.
  MQuery.SetRecordValue(recNo, MQuery.FieldIndex(field), std::move(value));
}

TIPNode* TIPNodeGridFrame::NodeOfRecord(int recNo) const {
  // The row's object ID is looked up in the project's node list; the result is null when no node
  // has it.
  const std::string ID = ValueAsString(MQuery.RecordValue(recNo, MQuery.FieldIndex("ID")));
  return FProject->IPNodes.GetNodeByID(ID);
}

// Defaults for a row the user adds: a fresh object ID, no type, unchecked, no extension.
// Subclasses add to these, as the building grid does with Building.
void TIPNodeGridFrame::NewRecord() {
  MQuery.SetValue("Selected", false);
  MQuery.SetValue("ID", NewObjectID());
  MQuery.SetValue("NodeType", int32_t{ipntNone});
  MQuery.SetValue("State", int32_t{rsUnchecked});
  MQuery.SetValue("ExtendMode", int32_t{ipemExt_None});
}

void TIPNodeGridFrame::MQueryNewRecord() {
  // The rows FillGrid appends already carry their node's values, so the defaults are skipped for
  // them.
  if (!FInternalEdit) NewRecord();
}

void TIPNodeGridFrame::MQueryBeforePost() {
  if (FInternalEdit) return;
  // The kind is read before posting because once Post completes the state is no longer insert;
  // AfterPost uses it to choose between creating a node and updating one.
  FPostType = MQuery.State() == TDataSetState::dsInsert ? "Insert" : "Edit";
  CheckIPNodeRow(MQuery, *FProject, FVariant);
}

TIPNode& TIPNodeGridFrame::InsertNode() {
  auto node = std::make_unique<TIPNode>();
  // A new node is built from the row and added in sorted position; the returned reference points
  // into the project's list, which owns the node.
  CopyRowToNode(MQuery, *node, FVariant);
  return FProject->IPNodes.SortAdd(std::move(node));
}

void TIPNodeGridFrame::MQueryAfterPost() {
  if (FInternalEdit) return;
  if (FPostType == "Insert") {
    TIPNode& node = InsertNode();
    if (FReports.OnAddIPNode) FReports.OnAddIPNode(node);
    return;
  }
  // An edited row finds its node by object ID; if that node is gone, nothing is updated.
  TIPNode* node = FProject->IPNodes.GetNodeByID(MQuery.AsString("ID"));
  if (node == nullptr) return;
  // The old node ID is kept so the list is re-sorted only when the ID changed, e.g. from 3 to 12.
  const int oldNodeID = node->NodeID;
  CopyRowToNode(MQuery, *node, FVariant);
  // The device tables follow the project's node order.
  if (node->NodeID != oldNodeID) FProject->IPNodes.Sort(TIPNodeCompare);
  if (FReports.OnUpdateIPNode) FReports.OnUpdateIPNode(*node);
}

void TIPNodeGridFrame::MQueryBeforeDelete() {
  // Declining raises EAbortAction before FDeleteID is recorded. The ID is taken here because after
  // the delete the current row is another record.
  if (!AskYesNo(Tx("DM_TIP_QueryDelIPNode"))) throw EAbortAction{};
  FDeleteID = MQuery.AsString("ID");
}

// The tree lets go of the node's item before the node and its devices are destroyed.
void TIPNodeGridFrame::MQueryAfterDelete() {
  if (FReports.OnDeleteIPNode) FReports.OnDeleteIPNode(FDeleteID);
  FProject->IPNodes.DeleteByID(FDeleteID);
  FDeleteID.clear();
}

void TIPNodeGridFrame::Btn_AddClick() {
  // Append enters insert state and fires NewRecord, so the new row starts with its defaults.
  MQuery.Append();
  MGrid->setFocus();
}

// Edit and Delete act on the row the user sees; a filter that hides every row leaves none.
bool TIPNodeGridFrame::CurrentRowShown() const {
  // RowOfRecord is negative when the filter hides the current record.
  return MGrid->RowOfRecord(MQuery.RecNo()) >= 0;
}

void TIPNodeGridFrame::Btn_EditClick() {
  if (!CurrentRowShown()) return;
  // The record goes into edit state first so the grid's editor writes into an editing record.
  MQuery.Edit();
  MGrid->edit(MGrid->currentIndex());
}

void TIPNodeGridFrame::Btn_DeleteClick() {
  // An unposted insert is cancelled rather than deleted, so no question is asked and no node is
  // touched.
  if (MQuery.IsEmpty()) return;
  if (MQuery.State() == TDataSetState::dsInsert) return MQuery.Cancel();
  if (CurrentRowShown()) MQuery.Delete();
}

void TIPNodeGridFrame::UpdateEditButtons() {
  // Either sign of a running check keeps Edit and Delete off when a model signal arrives during
  // it. At the end the timer stops before ShowBusy(false) hides the indicator, so both read idle.
  const bool idle = !FCheckTimer.isActive() && FIndicator->isHidden();
  Btn_Edit->setEnabled(idle && !MQuery.IsEmpty());
  Btn_Delete->setEnabled(idle && !MQuery.IsEmpty());
}

void TIPNodeGridFrame::SetButtonsEnabled(bool enabled) {
  // Enabling recomputes Edit and Delete, so on an empty grid they stay off while Add and Check
  // Online come on.
  for (QPushButton* button : {Btn_Add, Btn_Edit, Btn_Delete, Btn_CheckOnline}) button->setEnabled(enabled);
  if (enabled) UpdateEditButtons();
}

void TIPNodeGridFrame::ShowBusy(bool busy) {
  // SetButtonsEnabled is virtual, so a subclass can switch its own buttons with the shared ones.
  FIndicator->setVisible(busy);
  SetButtonsEnabled(!busy);
}

void TIPNodeGridFrame::Btn_CheckOnlineClick() {
  // A row being edited or inserted is posted before the check, so the targets come from posted
  // rows.
  QueryLeave();
  if (FProject == nullptr || FProject->IPNodes.Empty()) return;
  // The transceiver and the check are made on the first click and reused by later checks.
  if (FDevTransceiver == nullptr) {
    auto client = std::make_unique<device::TDeviceTransceiver>();
    if (!client->Open()) ShowError(Tx("DM_ERR_CANT_OPEN_UDP_PORT"));
    FDevTransceiver = std::move(client);
    FOnlineCheck = std::make_unique<device::TOnlineCheck>(*FDevTransceiver);
  }
  FOnlineCheck->Start(CheckTargets());
  ShowBusy(true);
  FCheckTimer.start();
}

void TIPNodeGridFrame::CheckTimerTick() {
  // Each index from Poll names a target whose key finds its row again; a row removed since the
  // check started gives -1 and is skipped.
  for (size_t index : FOnlineCheck->Poll()) {
    const int recNo = RecordOfNode(MQuery, FOnlineCheck->Target(index).Key);
    if (recNo >= 0)
      WriteCheckResult(recNo, FOnlineCheck->State(index) == device::osOnline ? rsOnline : rsOffline);
  }
  // The timer keeps ticking until every target has an outcome; then the buttons return.
  if (!FOnlineCheck->Done()) return;
  FCheckTimer.stop();
  ShowBusy(false);
}

}  // namespace kvz::ui
