/*
 * Keeps one grid row per device that a scan reports, and acts on the ticked or focused rows. A
 * scan runs BigSearch on FSearchWorker, and ScanTimer ends it after five seconds; each report
 * reaches the GUI thread through FListener and becomes a row in OnIPNodeFind. Add and Update copy
 * ticked rows into the project's IP nodes and tell FReports. A node-ID change sends the focused
 * row to the search thread and keeps it in FSetupNode. It then waits for a matching answer, or for
 * ModifyTimer to give up after ten seconds.
 */
#include "forms/discovery/IPNodeDiscoveryForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppMessageUnit.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"
#include "common/MyUtilityUnit.h"
#include "common/ObjectID.h"
#include "discovery/IPNodeSearch.h"
#include "forms/discovery/NewNodeIDForm.h"
#include "grid/DBGrid.h"
#include "net/LogUnit.h"

namespace kvz::ui {

using discovery::TNetIPNode;

namespace {

// Both timers tick every 100 ms and only compare the time since FStartTick with kScanMs or
// kModifyMs. So a scan ends between 5000 and about 5100 ms after it began.
constexpr int kTimerIntervalMs = 100;
constexpr uint32_t kScanMs = 5000;
constexpr uint32_t kModifyMs = 10000;

// Row states: not in the project (or the last node-ID change failed), in the project (or the last change
// succeeded), a node-ID change under way.
constexpr int32_t kStateNew = 0;
constexpr int32_t kStateDone = 1;
constexpr int32_t kStateChanging = 2;

// Select is the one field not locked. The oldip field keeps the address the device reported, and
// NetNodeOfRow sends it as FOldIP.
std::vector<TMyField> FoundNodeFields() {
  return {TMyField("Select", TFieldKind::fkBoolean),
          TMyField("Added", TFieldKind::fkBoolean).Locked(),
          TMyField("NodeID", TFieldKind::fkInteger).Locked(),
          TMyField("IP", TFieldKind::fkString, 15).Locked(),
          TMyField("NetMask", TFieldKind::fkString, 15).Locked(),
          TMyField("Gateway", TFieldKind::fkString, 15).Locked(),
          TMyField("MFgSN", TFieldKind::fkString, 12).Locked(),
          TMyField("DeviceType", TFieldKind::fkString, 18).Locked(),
          TMyField("MacAddr", TFieldKind::fkString, 12).Locked(),
          TMyField("CanChangeIP", TFieldKind::fkBoolean).Locked(),
          TMyField("State", TFieldKind::fkInteger).Locked(),
          TMyField("oldip", TFieldKind::fkString, 15).Locked()};
}

QTimer* NewTimer(QObject* parent, const char* name) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(name);
  timer->setInterval(kTimerIntervalMs);
  return timer;
}

// Read only when a window is built. A call to SetDiscoveryUnavailable reaches windows made after
// it, not one already open.
bool gDiscoveryUnavailable = false;

}  // namespace

void SetDiscoveryUnavailable(bool unavailable) {
  gDiscoveryUnavailable = unavailable;
}

// FListener's three handlers route the search reports to this window's OnIPNodeFind, OnIPNodeSetup
// and OnIPNodeSetID.
TIPNodeDiscoveryForm::TIPNodeDiscoveryForm(QWidget* parent)
    : TBaseForm(parent),
      FListener(this, {[this](const TNetIPNode& node) { OnIPNodeFind(node); },
                       [this](const TNetIPNode& answer) { OnIPNodeSetup(answer); },
                       [this](const TNetIPNode& answer, uint8_t result) { OnIPNodeSetID(answer, result); }}) {
  setObjectName("IPNodeDiscoveryForm");
  MQuery.CreateDataSet(FoundNodeFields());
  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  MGrid->setMinimumSize(900, 360);
  // The indicator is a child of the grid so SetBusy can place it over the grid's middle. The range
  // 0 to 0 makes Qt show a busy bar with no percentage.
  Indicator = new QProgressBar(MGrid);
  Indicator->setObjectName("Indicator");
  Indicator->setRange(0, 0);
  Indicator->setTextVisible(false);
  Indicator->hide();

  Btn_Scan = NewButton("Btn_Scan");
  Btn_Add = NewButton("Btn_Add");
  Btn_ModifyNodeID = NewButton("Btn_ModifyNodeID");
  Btn_Update = NewButton("Btn_Update");
  Btn_Close = NewButton("Btn_Close");
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {Btn_Scan, Btn_Add, Btn_ModifyNodeID, Btn_Update}) buttons->addWidget(button);
  buttons->addStretch();
  buttons->addWidget(Btn_Close);
  DiscoveryNote = new QLabel(this);
  DiscoveryNote->setObjectName("DiscoveryNote");
  DiscoveryNote->setWordWrap(true);
  DiscoveryNote->setVisible(gDiscoveryUnavailable);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DiscoveryNote);
  layout->addWidget(MGrid);
  layout->addLayout(buttons);

  ScanTimer = NewTimer(this, "ScanTimer");
  ModifyTimer = NewTimer(this, "ModifyTimer");
  connect(ScanTimer, &QTimer::timeout, this, &TIPNodeDiscoveryForm::ScanTimerTimer);
  connect(ModifyTimer, &QTimer::timeout, this, &TIPNodeDiscoveryForm::ModifyTimerTimer);
  connect(Btn_Scan, &QPushButton::clicked, this, Guarded([this](bool) { Btn_ScanClick(); }));
  connect(Btn_Add, &QPushButton::clicked, this, Guarded([this](bool) { Btn_AddClick(); }));
  connect(Btn_ModifyNodeID, &QPushButton::clicked, this, Guarded([this](bool) { Btn_ModifyNodeIDClick(); }));
  connect(Btn_Update, &QPushButton::clicked, this, Guarded([this](bool) { Btn_UpdateClick(); }));
  // Close goes through reject and so through done, which stops the timers and joins the worker.
  connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
  ApplyLanguage();
}

TIPNodeDiscoveryForm::~TIPNodeDiscoveryForm() {
  // The worker is joined before the members go, because destroying a std::thread that is still
  // joinable ends the program.
  FinishSearchWorker();
  // The grid follows MQuery, which is gone before the base class deletes the child widgets.
  delete MGrid;
}

void TIPNodeDiscoveryForm::SetColumns() {
  // ApplyLanguage calls this so the column titles follow the language. The State column shows one
  // icon for each of the three row states.
  const QStyle* style = QApplication::style();
  TGridColumn select{"Select", Tx("DM_LABEL_Select"), TColumnEditor::ceCheck};
  select.DirectWrite = true;
  MGrid->SetColumns({select,
                     {"Added", Tx("DM_LABEL_Added"), TColumnEditor::ceCheck},
                     {"NodeID", Tx("DM_LABEL_NodeID")},
                     {"IP", Tx("DM_LABEL_IP")},
                     {"NetMask", Tx("DM_LABEL_NetMask")},
                     {"Gateway", Tx("DM_LABEL_Gateway")},
                     {"MFgSN", Tx("DM_LABEL_MfgSN")},
                     {"DeviceType", Tx("DM_LABEL_DevType")},
                     {"MacAddr", Tx("DM_LABEL_MacAddr")},
                     {"CanChangeIP", Tx("DM_LABEL_CanChangeIP"), TColumnEditor::ceCheck},
                     {"State",
                      Tx("DM_LABEL_State"),
                      TColumnEditor::ceState,
                      {{kStateNew, "", style->standardIcon(QStyle::SP_DialogNoButton)},
                       {kStateDone, "", style->standardIcon(QStyle::SP_DialogApplyButton)},
                       {kStateChanging, "", style->standardIcon(QStyle::SP_BrowserReload)}}}});
  MGrid->setAccessibleName(Tx("DM_LABEL_IPNodeDiscovery"));
}

void TIPNodeDiscoveryForm::ApplyLanguage() {
  setWindowTitle(Tx("DM_LABEL_IPNodeDiscovery"));
  SetColumns();
  Btn_Scan->setText(Tx("DM_Btn_Scan"));
  Btn_Add->setText(Tx("DM_Btn_AddToConfig"));
  Btn_ModifyNodeID->setText(Tx("DM_Btn_ModifyNodeID"));
  Btn_Update->setText(Tx("DM_Btn_UpdateNode"));
  Btn_Close->setText(Tx("DM_Btn_Close"));
  DiscoveryNote->setText(Tx("DM_TIP_DiscoveryUnavailable"));
}

void TIPNodeDiscoveryForm::SetProject(TProject* project, TDiscoveryReports reports) {
  FProject = project;
  FReports = std::move(reports);
}

void TIPNodeDiscoveryForm::done(int result) {
  // Both timers stop first so no tick runs once the window closes; then the window waits for a
  // running search.
  ScanTimer->stop();
  ModifyTimer->stop();
  FinishSearchWorker();
  TBaseForm::done(result);
}

void TIPNodeDiscoveryForm::SetBusy(bool busy) {
  if (busy) {
    // The bar is a third of the grid wide and centred on the grid. raise keeps it above the grid's
    // own child widgets.
    const QSize size(MGrid->width() / 3, Indicator->sizeHint().height());
    Indicator->setGeometry(QRect(MGrid->rect().center() - QPoint(size.width() / 2, size.height() / 2), size));
    Indicator->raise();
  }
  Indicator->setVisible(busy);
  for (QPushButton* button : {Btn_Scan, Btn_Add, Btn_ModifyNodeID, Btn_Update}) button->setEnabled(!busy);
}

void TIPNodeDiscoveryForm::PostPendingEdit() {
  // An edit still open on the current row is posted, so the loops that read records by number see
  // it.
  if (MQuery.Editing()) MQuery.Post();
}

void TIPNodeDiscoveryForm::FinishSearchWorker() {
  // Blocks the GUI thread until BigSearch returns. It does nothing when no worker was started or
  // the worker was joined already.
  if (FSearchWorker.joinable()) FSearchWorker.join();
}

// Cell and SetCell reach a record by number and field name, which lets the answer handlers update
// rows other than the current one.
const TFieldValue& TIPNodeDiscoveryForm::Cell(int recNo, const char* fieldName) const {
  return MQuery.RecordValue(recNo, MQuery.FieldIndex(fieldName));
}

void TIPNodeDiscoveryForm::SetCell(int recNo, const char* fieldName, TFieldValue value) {
  MQuery.SetRecordValue(recNo, MQuery.FieldIndex(fieldName), std::move(value));
}

void TIPNodeDiscoveryForm::Btn_ScanClick() {
  discovery::TIPNodeSearchThread* search = discovery::NodeSearchThread();
  if (search == nullptr) return;
  // Any previous worker is joined before FSearchWorker gets a new thread, because assigning to a
  // joinable std::thread ends the program.
  FinishSearchWorker();
  MQuery.EmptyDataSet();
  ScanTimer->start();
  SetBusy(true);
  FStartTick = GetTick();
  // Listen registers FListener with the search thread before the search starts, so the reports of
  // this scan reach the window.
  FListener.Listen();
  search->ClearSearchResult();
  // The worker captures only the search pointer. The window's data is changed only on the GUI
  // thread, through FListener's queued calls.
  FSearchWorker = std::thread([search] { search->BigSearch(); });
}

void TIPNodeDiscoveryForm::ScanTimerTimer() {
  // Each tick before five seconds have passed returns at once.
  if (TickElapsed(FStartTick) <= kScanMs) return;
  ScanTimer->stop();
  FinishSearchWorker();
  SetBusy(false);
}

void TIPNodeDiscoveryForm::OnIPNodeFind(const TNetIPNode& node) {
  net::WriteLog("On IP Node Find");
  // A row counts as added when the project already has a node with the same node ID. With no
  // project, every row starts as new.
  const bool added = FProject != nullptr && FProject->IPNodes.GetNodeByNodeID(node.FNodeID) != nullptr;
  MQuery.Append();
  MQuery.SetValue("Select", false);
  MQuery.SetValue("Added", added);
  MQuery.SetValue("NodeID", int32_t{node.FNodeID});
  MQuery.SetValue("IP", node.FIP);
  MQuery.SetValue("NetMask", node.FMask);
  MQuery.SetValue("Gateway", node.FGateway);
  MQuery.SetValue("MacAddr", node.Fmac);
  MQuery.SetValue("MFgSN", node.Fserialno);
  MQuery.SetValue("DeviceType", node.FDevType);
  // The IP field starts with the same value as oldip, so oldip keeps the address the device was
  // found at.
  MQuery.SetValue("oldip", node.FIP);
  MQuery.SetValue("CanChangeIP", node.FCanmodifyip);
  MQuery.SetValue("State", added ? kStateDone : kStateNew);
  MQuery.Post();
}

std::unique_ptr<TIPNode> TIPNodeDiscoveryForm::NewIPNodeOfRow(int recNo) const {
  auto node = std::make_unique<TIPNode>();
  // Each new node gets a fresh object ID; Input is built by ZeroPad from the node ID with width 3.
  node->ID = NewObjectID();
  CopyRowInto(recNo, *node);
  node->Input = ZeroPad(node->NodeID, 3);
  return node;
}

// Copies every device field but leaves ID and Input alone, so Update keeps an existing node's
// object ID and Input.
void TIPNodeDiscoveryForm::CopyRowInto(int recNo, TIPNode& node) const {
  node.IP = ValueAsString(Cell(recNo, "IP"));
  node.Netmask = ValueAsString(Cell(recNo, "NetMask"));
  node.gateway = ValueAsString(Cell(recNo, "Gateway"));
  node.Mac = ValueAsString(Cell(recNo, "MacAddr"));
  node.Serialno = ValueAsString(Cell(recNo, "MFgSN"));
  node.DevType = ValueAsString(Cell(recNo, "DeviceType"));
  node.NodeID = ValueAsInteger(Cell(recNo, "NodeID"));
}

void TIPNodeDiscoveryForm::Btn_AddClick() {
  PostPendingEdit();
  if (FProject == nullptr) return;
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    // Rows that are not ticked, or are already added, are skipped.
    if (!ValueAsBoolean(Cell(recNo, "Select")) || ValueAsBoolean(Cell(recNo, "Added"))) continue;
    // Node IDs are unique in a project: a device whose node ID the project has by now (another device of
    // this scan, or a node made since the scan) is left out.
    if (FProject->IPNodes.GetNodeByNodeID(ValueAsInteger(Cell(recNo, "NodeID"))) != nullptr) continue;
    // SortAdd returns the node as stored in the project, and that reference is what FReports gets.
    TIPNode& node = FProject->IPNodes.SortAdd(NewIPNodeOfRow(recNo));
    SetCell(recNo, "State", kStateDone);
    SetCell(recNo, "Added", true);
    if (FReports.OnAddIPNode) FReports.OnAddIPNode(node);
  }
  // Focus goes back to the first row after the loop; this is skipped when the set is empty.
  if (!MQuery.IsEmpty()) MQuery.First();
}

void TIPNodeDiscoveryForm::Btn_UpdateClick() {
  PostPendingEdit();
  if (FProject == nullptr) return;
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    if (!ValueAsBoolean(Cell(recNo, "Select"))) continue;
    // Matching is by node ID only. A ticked row whose node ID the project lacks is skipped, and
    // its Added and State cells are left as they are.
    TIPNode* node = FProject->IPNodes.GetNodeByNodeID(ValueAsInteger(Cell(recNo, "NodeID")));
    if (node == nullptr) continue;
    CopyRowInto(recNo, *node);
    if (FReports.OnUpdateIPNode) FReports.OnUpdateIPNode(*node);
  }
  if (!MQuery.IsEmpty()) MQuery.First();
}

TNetIPNode TIPNodeDiscoveryForm::NetNodeOfRow(int recNo) const {
  TNetIPNode node;
  node.FIP = ValueAsString(Cell(recNo, "IP"));
  node.FMask = ValueAsString(Cell(recNo, "NetMask"));
  node.FGateway = ValueAsString(Cell(recNo, "Gateway"));
  node.Fmac = ValueAsString(Cell(recNo, "MacAddr"));
  node.Fserialno = ValueAsString(Cell(recNo, "MFgSN"));
  node.FDevType = ValueAsString(Cell(recNo, "DeviceType"));
  // The NodeID cell is cut to uint16_t, the width TNetIPNode uses.
  node.FNodeID = static_cast<uint16_t>(ValueAsInteger(Cell(recNo, "NodeID")));
  node.FOldIP = ValueAsString(Cell(recNo, "oldip"));
  return node;
}

void TIPNodeDiscoveryForm::Btn_ModifyNodeIDClick() {
  PostPendingEdit();
  discovery::TIPNodeSearchThread* search = discovery::NodeSearchThread();
  // Needs a search thread and at least one row, or the click does nothing.
  if (search == nullptr || MQuery.IsEmpty()) return;
  TNewNodeIDForm ask(this);
  if (ask.Execute() != QDialog::Accepted) return;
  // The focused row is read only after the dialog closes, and that row is the one changed.
  const int recNo = MQuery.RecNo();
  SetBusy(true);
  FStartTick = GetTick();
  SetCell(recNo, "State", kStateChanging);
  ModifyTimer->start();
  // FSetupNode keeps a copy of the row as sent. Answers are matched to it by serial number and
  // device type, so an answer carrying the new node ID still matches.
  FSetupNode = NetNodeOfRow(recNo);
  FListener.Listen();
  // NewNodeID lies in 1 to 500 because of the spin box's range, so the cast to uint16_t keeps it
  // unchanged.
  search->ModifyNodeID(*FSetupNode, static_cast<uint16_t>(ask.NewNodeID()));
}

void TIPNodeDiscoveryForm::ModifyTimerTimer() {
  // After ten seconds with no matching answer, FSetupNode is cleared, so IsSetupNode rejects any
  // answer that comes later.
  if (TickElapsed(FStartTick) <= kModifyMs) return;
  ModifyTimer->stop();
  SetBusy(false);
  FSetupNode.reset();
}

bool TIPNodeDiscoveryForm::IsSetupNode(const TNetIPNode& answer) const {
  // False while no change is under way, so any answer outside a change is ignored.
  return FSetupNode && answer.Fserialno == FSetupNode->Fserialno && answer.FDevType == FSetupNode->FDevType;
}

std::vector<int> TIPNodeDiscoveryForm::RowsOfDevice(const TNetIPNode& answer) const {
  std::vector<int> rows;
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    // Every matching row is returned, since one device can appear more than once among a scan's
    // rows.
    if (ValueAsString(Cell(recNo, "MFgSN")) == answer.Fserialno &&
        ValueAsString(Cell(recNo, "DeviceType")) == answer.FDevType)
      rows.push_back(recNo);
  }
  return rows;
}

// The answer updates the rows of the device that answered, wherever the focus is by now.
void TIPNodeDiscoveryForm::OnIPNodeSetID(const TNetIPNode& answer, uint8_t result) {
  if (FSetupNode) net::WriteLog(FSetupNode->Fserialno + " " + FSetupNode->FDevType + " set nodeid");
  net::WriteLog(answer.Fserialno + " " + answer.FDevType + " set nodeid return");
  // Answers from other devices, or answers that arrive with no change pending, are only logged.
  if (!IsSetupNode(answer)) return;
  for (int recNo : RowsOfDevice(answer)) {
    // A result of 0 marks the rows done, and any other value marks them new again. The answer's
    // node ID is written either way.
    SetCell(recNo, "State", result != 0 ? kStateNew : kStateDone);
    SetCell(recNo, "NodeID", int32_t{answer.FNodeID});
  }
  FSetupNode.reset();
  ModifyTimer->stop();
  SetBusy(false);
}

void TIPNodeDiscoveryForm::OnIPNodeSetup(const TNetIPNode& answer) {
  if (!IsSetupNode(answer)) return;
  const std::vector<int> rows = RowsOfDevice(answer);
  for (int recNo : rows) SetCell(recNo, "State", kStateDone);
  // Once FSetupNode is cleared, a set-ID answer for the same change no longer passes IsSetupNode.
  FSetupNode.reset();
  // Focus moves to the row just after the device's last row, when there is such a row.
  if (!rows.empty() && rows.back() + 1 < MQuery.RecordCount()) MQuery.MoveTo(rows.back() + 1);
}

}  // namespace kvz::ui
