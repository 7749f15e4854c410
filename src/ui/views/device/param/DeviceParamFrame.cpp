/*
 * Edits one device's parameters or properties in a property grid built from a device view's
 * definition, stores them in the project, and reads them from or writes them to the device.
 * Opening a view builds one grid row and one value per shown item; values start at their defaults,
 * then the project's stored values for the device are laid over them. Edits mark their rows bold
 * and set FModified, and StoreValues writes every value to the device's store. Upload and download
 * runs are driven by a 50-interval timer, one step per tick: first the device type is read and
 * compared, then one read or write is sent and polled for each view row, with up to two retries.
 * The two subclasses differ only in which item and group lists of the definition they use and in
 * their error texts.
 */
#include "views/device/param/DeviceParamFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "app/AppMessageUnit.h"
#include "app/DeviceLibrary.h"
#include "app/FileDialogUnit.h"
#include "app/UiText.h"
#include "common/ConvertError.h"
#include "grid/PropertyGrid.h"
#include "library/ParamValueFile.h"
#include "views/project/ProjectViewFrame.h"

namespace kvz::ui {

namespace {

// The property that names the device type a device of the definition reports.
constexpr int kDevTypePropertyID = 2;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Makes a flat tool button with a standard style icon and adds it to the layout, whose widget then
// parents it; the object name lets styles and tests find the button.
QToolButton* NewToolButton(const char* name, QStyle::StandardPixmap icon, QLayout* layout) {
  auto* button = new QToolButton;
  button->setObjectName(name);
  button->setIcon(button->style()->standardIcon(icon));
  button->setAutoRaise(true);
  layout->addWidget(button);
  return button;
}

// A value's Control is the editor AddItemRow gave it, so a value with no editor yields no row, and
// marking it does nothing.
TPropertyGridRow* RowOf(const TParamValueItem& value) {
  auto* editor = static_cast<TPTBaseProperties*>(value.Control);
  return editor != nullptr ? editor->Row() : nullptr;
}

// Only borrows the items of an owning list, so the pointers stay valid only while that list, which
// is part of the open view's definition, lives.
template <class Base, class T>
std::vector<const Base*> Pointers(const TBaseObjs<T>& list) {
  std::vector<const Base*> items;
  for (const auto& item : list) items.push_back(item.get());
  return items;
}

}  // namespace

// ---- building ----

TBaseParamFrame::TBaseParamFrame(QWidget* parent) : TBaseFrame(parent) {
  // Page 0 of FPages is the no-view label and page 1 is this editor, which is why OpenView and
  // CloseView switch between index 1 and index 0.
  auto* editor = new QWidget;
  auto* editorLayout = new QVBoxLayout(editor);
  editorLayout->setContentsMargins(0, 0, 0, 0);
  editorLayout->addWidget(BuildTitleBar());
  FGrid = new TPropertyGrid;
  editorLayout->addWidget(FGrid, 1);
  // When an editor in the value column closes, the focused row's editor is asked to refresh its
  // value.
  connect(FGrid->itemDelegateForColumn(1), &QAbstractItemDelegate::closeEditor, this,
          Guarded([this](QWidget*, QAbstractItemDelegate::EndEditHint) { ParameterGridEdited(); }));

  FNoViewPanel = new QLabel;
  FNoViewPanel->setObjectName("NoViewPanel");
  FNoViewPanel->setAlignment(Qt::AlignCenter);
  FPages = new QStackedWidget;
  FPages->addWidget(FNoViewPanel);
  FPages->addWidget(editor);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FPages);

  // Each run kind has its own timer. TimerTick drops ticks whose kind is not the current run's, so
  // only the timer that StartRun started drives the steps.
  const std::tuple<QTimer*, TRunKind, const char*> timers[] = {
      {&UploadTimer, rkUpload, "UploadTimer"},
      {&DownloadAllTimer, rkDownloadAll, "DownloadAllTimer"},
      {&DownloadModifyTimer, rkDownloadModified, "DownloadModifyTimer"}};
  for (auto [timer, kind, name] : timers) {
    timer->setObjectName(name);
    timer->setInterval(50);
    // The init-capture copies the structured binding, because the lambda has to keep the run kind
    // after the loop variable is gone.
    connect(timer, &QTimer::timeout, this, [this, kind = kind] { TimerTick(kind); });
  }
  // The run controls start hidden, and every caption is filled before any view is open.
  ShowRunControls(false);
  ApplyLanguage();
}

TBaseParamFrame::~TBaseParamFrame() {
  // A command still pending is abandoned while the client that sent it still exists.
  DiscardCommand();
  // The rows go while the values they report to still exist: hiding the frame later would end an open edit.
  FGrid->Clear();
}

QWidget* TBaseParamFrame::BuildTitleBar() {
  auto* bar = new QWidget;
  bar->setObjectName("TitleBar");
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(4, 2, 4, 2);
  FModelCaption = new QLabel;
  FModelCaption->setObjectName("ModelCaption");
  FModelName = new QLabel;
  FModelName->setObjectName("ModelName");
  QFont bold = FModelName->font();
  bold.setBold(true);
  FModelName->setFont(bold);
  layout->addWidget(FModelCaption);
  layout->addWidget(FModelName);
  layout->addStretch(1);
  // The run buttons and the progress widgets share this bar, and ShowRunControls shows one set at
  // a time.
  Btn_Upload = NewToolButton("Btn_Upload", QStyle::SP_ArrowUp, layout);
  Btn_DownloadAll = NewToolButton("Btn_DownloadAll", QStyle::SP_ArrowDown, layout);
  Btn_DownloadModify = NewToolButton("Btn_DownloadModify", QStyle::SP_FileDialogDetailedView, layout);
  Btn_SaveValues = NewToolButton("Btn_SaveValues", QStyle::SP_DialogSaveButton, layout);
  Btn_LoadValues = NewToolButton("Btn_LoadValues", QStyle::SP_DialogOpenButton, layout);
  FProgressLabel = new QLabel;
  FProgressLabel->setObjectName("ProgressLabel");
  FProgress = new QProgressBar;
  FProgress->setObjectName("ProgressBar");
  FProgress->setMaximumWidth(160);
  layout->addWidget(FProgressLabel);
  layout->addWidget(FProgress);
  Btn_Stop = NewToolButton("Btn_Stop", QStyle::SP_BrowserStop, layout);

  connect(Btn_Upload, &QToolButton::clicked, this, Guarded([this](bool) { DoUpload(); }));
  connect(Btn_DownloadAll, &QToolButton::clicked, this, Guarded([this](bool) { DoDownloadAll(); }));
  connect(Btn_DownloadModify, &QToolButton::clicked, this, Guarded([this](bool) { DoDownloadModified(); }));
  connect(Btn_SaveValues, &QToolButton::clicked, this, Guarded([this](bool) { ChooseAndSaveValues(); }));
  connect(Btn_LoadValues, &QToolButton::clicked, this, Guarded([this](bool) { ChooseAndLoadValues(); }));
  connect(Btn_Stop, &QToolButton::clicked, this, Guarded([this](bool) { Stop(); }));
  return bar;
}

void TBaseParamFrame::ApplyLanguage() {
  FModelCaption->setText(Tx(langkey::DM_LABEL_DeviceModel));
  FProgressLabel->setText(Tx(langkey::DM_LABEL_Progress) + ":");
  Btn_Upload->setToolTip(Tx(langkey::DM_Btn_Upload));
  Btn_DownloadAll->setToolTip(Tx(langkey::DM_Btn_DownloadAll));
  Btn_DownloadModify->setToolTip(Tx(langkey::DM_Btn_DownloadModify));
  Btn_SaveValues->setToolTip(Tx(langkey::DM_Btn_SaveValues));
  Btn_LoadValues->setToolTip(Tx(langkey::DM_Btn_LoadValues));
  Btn_Stop->setToolTip(Tx(langkey::DM_Btn_Stop));
  // Each accessible name repeats its button's translated tooltip, so it has to be set after the
  // tooltips.
  for (QToolButton* button :
       {Btn_Upload, Btn_DownloadAll, Btn_DownloadModify, Btn_SaveValues, Btn_LoadValues, Btn_Stop})
    button->setAccessibleName(button->toolTip());
  FNoViewPanel->setText(Tx(langkey::DM_LABEL_NoAssignedDevType));
  FGrid->setAccessibleName(Tx(langkey::DM_LABEL_DeviceModel) + " " + FModelName->text());
  // With no view open there are no categories or rows to re-caption.
  if (!FView) return;
  std::unordered_map<int, const TBaseGroup*> groups;
  // try_emplace keeps the first group with a given ID if the definition lists one twice.
  for (const TBaseGroup* group : Groups(FView->Define())) groups.try_emplace(group->ID, group);
  TPropertyGridModel& model = FGrid->Model();
  for (const auto& category : model.Categories()) {
    // A category's Tag is the group ID that BuildGrid gave it, so the lookup finds the group whose
    // label to show.
    if (auto found = groups.find(category->Tag); found != groups.end())
      model.SetCategoryCaption(*category, Q(found->second->PCLabel.CurrLangLabel()));
    for (const auto& row : category->Rows) row->SetCaption(Caption(*row->Editor().Param()));
  }
}

// ---- opening ----

void TBaseParamFrame::OpenFromLibrary() {
  // An empty ViewID, or one the library does not know, closes the view and shows the no-view page.
  TViewFile* entry = ViewID.empty() ? nullptr : ViewLibrary().GetViewByID(ViewID);
  if (entry == nullptr) {
    CloseView();
    return;
  }
  std::string viewFile;
  // Resolving the library entry's file path can throw; the error closes the view and is shown.
  try {
    viewFile = entry->FilePath().string();
  } catch (const std::exception& error) {
    CloseView();
    ShowError(Q(error.what()));
  }
  // LoadDeviceView resets every value to its default, and ApplyStore then lays the device's stored
  // values over them, so stored values win.
  LoadDeviceView(viewFile);
  ApplyStore();
}

void TBaseParamFrame::LoadDeviceView(const std::string& viewFile) {
  auto view = std::make_unique<TDeviceView>();
  try {
    // A library entry whose file is gone opens as an empty view.
    view->LoadFromFile(viewFile);
  } catch (const std::exception& error) {
    ShowError(Q(error.what()));
  }
  // The view is opened even when loading it failed, so the frame shows whatever the view holds.
  OpenView(std::move(view));
  FViewFile = viewFile;
  // A freshly opened view starts from defaults and counts as unmodified; MarkAllRows then brings
  // each row's bold mark in line with its value's Modified flag.
  FParamValueManager.ResetToDefaultValue();
  FModified = false;
  MarkAllRows();
}

void TBaseParamFrame::OpenView(std::unique_ptr<TDeviceView> view) {
  // The rows refer to the definition of the open view: they go before it does.
  CloseView();
  FView = std::move(view);
  // Index 1 is the editor page.
  FPages->setCurrentIndex(1);
  FModelName->setText(Q(FView->Define().DeviceName));
  try {
    BuildGrid();
  } catch (const std::exception& error) {
    // A definition an editor cannot be set up from (a limit that is no number) shows no half-built view.
    CloseView();
    ShowError(Q(error.what()));
  }
  // Re-captions the new categories and rows in the current language.
  ApplyLanguage();
}

void TBaseParamFrame::CloseView() {
  // The run is stopped first so that no timer tick steps over rows or values while they are torn
  // down.
  Stop();
  // The grid rows go before the values whose Control points at their editors, and FRowItems goes
  // before the view whose definition it points into.
  FGrid->Clear();
  FParamValueManager = TParamValueManager();
  FRowItems.clear();
  FView.reset();
  FViewFile.clear();
  FModelName->clear();
  FPages->setCurrentIndex(0);
}

// FRowItems holds one entry per view row, in view order, with nullptr for a row whose ViewObjID is
// not in the definition; runs walk it by index. For example, rows with IDs 5, 7, 5 over a
// definition holding 5 and 7 give {p5, p7, p5}: the grid shows 5 and 7 once each, but an upload
// reads 5 twice.
void TBaseParamFrame::BuildGrid() {
  FGrid->Clear();
  FParamValueManager = TParamValueManager();
  FGrid->SetCaptionWidth(CaptionWidth());
  FGrid->SetCellNavigation(CellNavigation());
  TDeviceDefine& define = FView->Define();
  std::unordered_map<int, const TBaseParam*> items;
  for (const TBaseParam* item : DefineItems(define)) items.try_emplace(item->ID, item);
  FRowItems.clear();
  for (const auto& row : ViewItems(*FView)) {
    auto found = items.find(row->ViewObjID);
    FRowItems.push_back(found != items.end() ? found->second : nullptr);
  }
  // An item that two rows show gets one row and one value.
  std::unordered_set<int> shown;
  // Categories follow the definition's group order, and rows within a group follow the view-row
  // order. A group with no shown item gets no category, and an item whose GroupID matches no group
  // gets no row.
  for (const TBaseGroup* group : Groups(define)) {
    TPropertyGridCategory* category = nullptr;
    for (const TBaseParam* item : FRowItems) {
      // insert(...).second is false for an item that was already shown, which skips the repeat.
      if (item == nullptr || item->GroupID != group->ID || !shown.insert(item->ID).second) continue;
      if (category == nullptr) category = &FGrid->AddCategory(Q(group->PCLabel.CurrLangLabel()), group->ID);
      AddItemRow(*category, *item);
    }
  }
}

void TBaseParamFrame::AddItemRow(TPropertyGridCategory& category, const TBaseParam& item) {
  // Items that cannot be written get a Label editor. Writable items get the editor named by their
  // view type's entry, or an empty name if there is no entry.
  const bool editable = Writable(item);
  std::string kind = "Label";
  if (editable) kind = item.ViewType.Entry != nullptr ? item.ViewType.Entry->Name : std::string();
  std::unique_ptr<TPTBaseProperties> made = ValueEditors().Create(kind);
  // If the factory makes no editor, the item gets neither a row nor a value, so TakeValues,
  // WillWrite and WriteStore all pass over it.
  if (!made) return;
  TPTBaseProperties& editor = *made;
  TPropertyGridRow& row = FGrid->AddRow(category, Caption(item), std::move(made), editable);
  // The value is tied to its editor through Control, which RowOf and MarkRow use later.
  TParamValueItem& value = FParamValueManager.AddItem(&item);
  value.Control = &editor;
  value.LoadDefault();
  editor.SetParam(&item);
  editor.SetRow(&row);
  // Each edit in the row comes back through ParamChange.
  editor.SetOnValueChange([this](int id, const std::string& oldValue, const std::string& newValue) {
    ParamChange(id, oldValue, newValue);
  });
  editor.SetInitParam(true);
  // Immediate posting only matters for rows that can be edited.
  if (editable) editor.SetImmediatePost(ImmediatePost());
}

void TBaseParamFrame::ApplyStore() {
  // false: looking up values never creates a store, so a device with no store keeps its defaults.
  TDeviceValueStore* store = StoreOfDevice(false);
  if (store == nullptr) return;
  std::vector<std::pair<int, std::string>> values;
  for (const TStoreValue& stored : StoredValues(*store)) values.emplace_back(stored.ID, stored.Value);
  TakeValues(values);
}

// Values whose ID has no value are skipped. Accepted values count as unmodified. A text that
// cannot be converted is undone and its caption is listed. For example, with (3, "abc") on a
// number row and (9, "1") with no row, 3 is restored and named in the message and 9 is ignored.
void TBaseParamFrame::TakeValues(const std::vector<std::pair<int, std::string>>& values) {
  QStringList refused;
  for (const auto& [id, text] : values) {
    TParamValueItem* value = FParamValueManager.GetItemByID(id);
    if (value == nullptr) continue;
    // A text the row cannot show (no number for a number row) leaves the value as it was.
    const std::string old = value->ValueStr();
    try {
      value->SetValueStr(text);
      value->Modified = false;
    } catch (const EConvertError&) {
      value->SetValueStr(old);
      refused << Caption(*value->ParamDefine);
    }
  }
  MarkAllRows();
  if (!refused.isEmpty()) ShowInfo(Tx(langkey::DM_ERR_InvalidValue) + refused.join(", "));
}

void TBaseParamFrame::ResetToDefault() {
  FParamValueManager.ResetToDefaultValue();
  MarkAllRows();
}

// ---- editing and storing ----

void TBaseParamFrame::ParamChange(int ParamID, const std::string& /*OldValue*/, const std::string& NewValue) {
  // Any editor change marks the frame modified and tells the project, even when no value has that
  // ID.
  FModified = true;
  if (TParamValueItem* value = FParamValueManager.GetItemByID(ParamID)) {
    value->SetValueStr(NewValue);
    value->Modified = true;
    MarkRow(*value);
  }
  ProjectChange();
}

void TBaseParamFrame::ParameterGridEdited() {
  // Asks the focused row's editor to refresh once its edit has ended.
  if (TPropertyGridRow* row = FGrid->FocusedRow()) row->Editor().SetRefreshValue(true);
}

void TBaseParamFrame::StoreValues() {
  // An edit still open in a row counts as a change too.
  if (FView) FGrid->CommitEdits();
  // Nothing is written unless something changed since the last store, load or reset.
  if (FModified) WriteStore();
}

void TBaseParamFrame::StoreOnClose() {
  // The subclasses call this from their destructors, before the base destructor discards the
  // command and clears the grid.
  RunAction([this] { StoreValues(); });
}

void TBaseParamFrame::WriteStore() {
  if (!FView) return;
  // Writing is the one case that creates a missing store.
  TDeviceValueStore* store = StoreOfDevice(true);
  if (store == nullptr) return;
  TStoreValues& stored = StoredValues(*store);
  // Every value is written by its definition ID, whether modified or not, so the store ends up
  // holding the whole view.
  for (int i = 0; i < FParamValueManager.ItemCount(); ++i) {
    const TParamValueItem& value = FParamValueManager.GetItems(i);
    stored.SetValueByID(value.ParamDefine->ID, value.ValueStr());
  }
  FModified = false;
  ProjectChange();
}

TDeviceValueStore* TBaseParamFrame::StoreOfDevice(bool create) const {
  // Stores are kept per device, keyed by DevNode's ID; there is none without a project and a
  // device.
  if (Project == nullptr || DevNode == nullptr) return nullptr;
  TDeviceValueStore* store = Project->ValueStoreManager.GetByID(DevNode->ID);
  if (store == nullptr && create) store = &Project->ValueStoreManager.CreateNew(DevNode->ID);
  return store;
}

void TBaseParamFrame::ProjectChange() {
  // The project only hears of the change when the content frame has a project frame.
  if (ContentFrame != nullptr && ContentFrame->ProjectFrame() != nullptr)
    ContentFrame->ProjectFrame()->ProjectChange();
}

void TBaseParamFrame::MarkRow(const TParamValueItem& value) {
  // Bold marks a value that differs from what was last loaded, stored or read from the device.
  if (TPropertyGridRow* row = RowOf(value)) row->SetBold(value.Modified);
}

void TBaseParamFrame::MarkAllRows() {
  for (int i = 0; i < FParamValueManager.ItemCount(); ++i) MarkRow(FParamValueManager.GetItems(i));
}

// A device return code puts the refusal text into the row's tooltip, with "%d" replaced by the
// code (5 gives "5"); nullopt clears the tooltip.
void TBaseParamFrame::MarkRefusal(const TBaseParam& item, std::optional<int> returnCode) {
  TParamValueItem* value = FParamValueManager.GetItemByID(item.ID);
  TPropertyGridRow* row = value != nullptr ? RowOf(*value) : nullptr;
  if (row == nullptr) return;
  row->SetToolTip(returnCode ? Tx(langkey::DM_TIP_DeviceRefused).replace("%d", QString::number(*returnCode))
                             : QString());
}

QString TBaseParamFrame::Caption(const TBaseParam& item) const {
  return Q(item.PCLabel.CurrLangLabel());
}

// ---- value file ----

void TBaseParamFrame::SaveParamFile(const std::string& fileName) {
  if (!FView) return;
  // An edit still open in a row goes into the file too.
  FGrid->CommitEdits();
  // The file carries the view as well as the values, so it can be opened without the library.
  WriteParamValueFile(fileName, *FView, FParamValueManager);
  // The values still differ from the project's store, so the editor keeps its Modified until it stores them.
  IsNew = false;
  // Updates each row's bold mark from its value's Modified flag after the save.
  MarkAllRows();
}

void TBaseParamFrame::LoadParamFile(const std::string& fileName) {
  // The file brings its own view, which replaces the open one.
  ApplyParamFile(*ReadParamValueFile(fileName));
}

void TBaseParamFrame::ApplyParamFile(TParamValueFile& file) {
  // OpenView rebuilds the grid with default values; the file's values are then laid over them.
  OpenView(std::move(file.View));
  FModified = false;
  IsNew = false;
  TakeValues(file.Values);
}

QString TBaseParamFrame::ValueFileFilter() {
  // Each filter caption is followed by its patterns, separated by "|": value files as .pvf or
  // .dat, then all files.
  return Tx(langkey::DM_LABEL_ValueFile) + "|*.pvf *.dat|All File|*.*";
}

void TBaseParamFrame::ChooseAndSaveValues() {
  const QString fileName =
      AskFileName({TFileDialogKind::Save, {}, ValueFileName(), ValueFileFilter(), "pvf"});
  if (!fileName.isEmpty()) SaveParamFile(fileName.toStdString());
}

void TBaseParamFrame::ChooseAndLoadValues() {
  const QString fileName = AskFileName({TFileDialogKind::Open, {}, ValueFileName(), ValueFileFilter(), {}});
  if (fileName.isEmpty()) return;
  std::unique_ptr<TParamValueFile> file = ReadParamValueFile(fileName.toStdString());
  const std::string& fileType = file->View->Define().DeviceName;
  // A device name that differs from the open view's is reported, naming the device type the file
  // is for.
  if (FView && fileType != FView->Define().DeviceName)
    ShowError(Tx(langkey::DM_ERR_ValueFileDevType) + " " + Q(fileType));
  ApplyParamFile(*file);
  // The values taken from the file belong to this device now: they go into its store.
  FModified = true;
  ProjectChange();
}

// ---- runs ----

void TBaseParamFrame::SetPropertyPort(uint16_t port, const device::TClientTimeouts& timeouts) {
  // The port and timeouts cannot change while a run is in progress.
  if (Running()) return;
  FPropertyPort = port;
  FClientTimeouts = timeouts;
  // Dropping the client makes the next Client() call build one with the new port and timeouts.
  FClient.reset();
}

device::TParamTransceiver& TBaseParamFrame::Client() {
  // The transceiver is made only when first needed.
  if (!FClient) FClient = std::make_unique<device::TParamTransceiver>(FPropertyPort, FClientTimeouts);
  return *FClient;
}

void TBaseParamFrame::DoUpload() {
  StartRun(rkUpload);
}

void TBaseParamFrame::DoDownloadAll() {
  StartRun(rkDownloadAll);
}

void TBaseParamFrame::DoDownloadModified() {
  StartRun(rkDownloadModified);
}

void TBaseParamFrame::StartRun(TRunKind kind) {
  // A second start while a run is in progress, or a start with no view open, does nothing.
  if (Running() || !FView) return;
  // Downloads commit open edits so that they are sent; an upload overwrites the values anyway.
  if (kind != rkUpload) FGrid->CommitEdits();
  FRunKind = kind;
  CheckRunnable();
  int maximum = 0;
  // An upload counts every row and a download only the rows it will write. For example, 4 rows
  // with one modified writable item give a maximum of 4 for an upload and 1 for a download of
  // modified values.
  for (int i = 0; i < RowCount(); ++i) maximum += IsUpload() || WillWrite(ItemOfRow(i)) ? 1 : 0;
  if (IsUpload() && ChangeProjectOnUpload()) ProjectChange();
  FProgress->setRange(0, maximum);
  FProgress->setValue(0);
  ShowRunControls(true);
  FUploadIndex = FDownloadIndex = 0;
  (IsUpload() ? FUploadState : FDownloadState) = rsCheck;
  TimerOf(kind).start();
}

void TBaseParamFrame::CheckRunnable() {
  // The run needs rows, the device type to check against, and the length of every item it reads.
  if (RowCount() == 0) ShowError(Tx(langkey::DM_ERR_NoViewRows));
  const TBaseParam* type = DeviceTypeItem();
  if (type == nullptr) ShowError(Tx(langkey::DM_ERR_NoDevTypeProperty));
  // The device type is read by both kinds of run, so its data length is needed too; nullptr rows
  // are skipped.
  std::vector<const TBaseParam*> reads{type};
  if (IsUpload()) reads.insert(reads.end(), FRowItems.begin(), FRowItems.end());
  for (const TBaseParam* item : reads) {
    if (item != nullptr && item->DPType.Entry == nullptr)
      ShowError(Tx(langkey::DM_ERR_NoDataType) + Caption(*item));
  }
  // The client's port has to be open before the first command is sent.
  if (!Client().Open()) ShowError(Tx(langkey::DM_ERR_CANT_OPEN_UDP_PORT));
}

void TBaseParamFrame::ShowRunControls(bool running) {
  for (QWidget* widget : {static_cast<QWidget*>(FProgressLabel), static_cast<QWidget*>(FProgress),
                          static_cast<QWidget*>(Btn_Stop)})
    widget->setVisible(running);
  for (QToolButton* button :
       {Btn_Upload, Btn_DownloadAll, Btn_DownloadModify, Btn_SaveValues, Btn_LoadValues})
    button->setVisible(!running);
}

void TBaseParamFrame::Stop() {
  if (Running()) EndRun();
}

void TBaseParamFrame::EndRun() {
  // Every timer is stopped, not only the current one's, and the states go back to rsNone.
  DiscardCommand();
  for (QTimer* timer : {&UploadTimer, &DownloadAllTimer, &DownloadModifyTimer}) timer->stop();
  FUploadIndex = FDownloadIndex = 0;
  FUploadState = FDownloadState = rsNone;
  ShowRunControls(false);
}

void TBaseParamFrame::FailRun(TRunStep step, const QString& message) {
  (IsUpload() ? FUploadState : FDownloadState) = step;
  // The message stays in ErrorStr after the run has ended and is then shown.
  ErrorStr = message;
  EndRun();
  ShowInfo(ErrorStr);
}

void TBaseParamFrame::SucceedRun(const QString& message) {
  // The run ends first, so storing and the message box happen outside it.
  EndRun();
  if (StoreOnSuccess()) WriteStore();
  ShowInfo(message);
}

QTimer& TBaseParamFrame::TimerOf(TRunKind kind) {
  // Maps each run kind to the timer that StartRun starts for it.
  return kind == rkUpload ? UploadTimer : kind == rkDownloadAll ? DownloadAllTimer : DownloadModifyTimer;
}

void TBaseParamFrame::TimerTick(TRunKind kind) {
  // A message box or a conversion inside the previous tick keeps this one from starting.
  if (FInProc || !Running() || kind != FRunKind) return;
  // The flag is raised for the whole step, so a tick that comes while the step is still in
  // progress returns at once.
  FInProc = true;
  RunAction([this] { IsUpload() ? UploadStepOnce() : DownloadStepOnce(); });
  FInProc = false;
}

// Returns true while the device-type check is in progress, including the tick on which it passes;
// the first row then starts on the next tick. Returns false once the state has moved past the
// check. Other results retry: error counts 1 and 2 resend, and 3 fails the run, so there are three
// sends in all.
bool TBaseParamFrame::CheckStep(TRunStep& step, int& errorCount) {
  if (step != rsCheck && step != rsCheckWait) return false;
  const TBaseParam& type = *DeviceTypeItem();
  if (step == rsCheck) {
    errorCount = 0;
    SendRead(type);
    step = rsCheckWait;
    return true;
  }
  std::string data;
  switch (PollCommand(&data, nullptr)) {
    case device::crWaiting:
      break;
    case device::crReply:
      // The reply has to match the definition's device type in its device form byte for byte.
      if (data == ExpectedDevType(type)) {
        step = rsTransfer;
      } else {
        FailRun(rsError,
                Tx(IsUpload() ? langkey::DM_ERR_UP_InvalidDevType : langkey::DM_ERR_Down_InvalidDevType));
      }
      break;
    case device::crNoReply:
      FailRun(rsTimeout, Tx(IsUpload() ? langkey::DM_ERR_UP_ReadDevTypeTimeout
                                       : langkey::DM_ERR_Down_ReadDevTypeTimeout));
      break;
    default:
      if (Retry(errorCount)) {
        SendRead(type);
      } else {
        FailRun(rsError,
                Tx(IsUpload() ? langkey::DM_ERR_UP_ReadDevTypeFail : langkey::DM_ERR_Down_ReadDevTypeFail));
      }
  }
  return true;
}

std::string TBaseParamFrame::ExpectedDevType(const TBaseParam& type) const {
  // The device reports its type in the property's device form (a text padded with blanks to its length).
  try {
    return EncodeValue(type.DataTypeID(), type.Value, CurrentValueFormat());
  } catch (const EConvertError&) {
    // If the type value cannot be encoded, the reply is compared with its plain text.
    return type.Value;
  }
}

void TBaseParamFrame::UploadStepOnce() {
  if (CheckStep(FUploadState, FUploadErrorCount)) return;
  // Once the device type has passed, FUploadState is either rsTransfer, which sends the read, or
  // rsWait, which polls it.
  const TBaseParam* item = ItemOfRow(FUploadIndex);
  if (item == nullptr) {
    // A row whose item the definition lacks has nothing to read.
    AdvanceUpload();
    return;
  }
  if (FUploadState == rsTransfer) {
    FUploadErrorCount = 0;
    SendRead(*item);
    FUploadState = rsWait;
    return;
  }
  std::string data;
  int returnCode = 0;
  switch (PollCommand(&data, &returnCode)) {
    case device::crWaiting:
      break;
    case device::crReply:
      TakeReply(*item, data);
      break;
    case device::crNoReply:
      FailRun(rsTimeout, Tx(RunTexts().UploadTimeout) + Caption(*item));
      break;
    default:
      // A device return code is shown on the row before the retry decision.
      if (Retry(FUploadErrorCount, *item, returnCode)) {
        SendRead(*item);
      } else {
        FailRun(rsError, Tx(RunTexts().UploadFail) + Caption(*item));
      }
  }
}

void TBaseParamFrame::TakeReply(const TBaseParam& item, const std::string& data) {
  if (TParamValueItem* value = FParamValueManager.GetItemByID(item.ID)) {
    // An empty reply leaves the value as it was when KeepValueOnEmptyReply holds; otherwise the
    // reply is converted from the device form.
    if (!data.empty() || !KeepValueOnEmptyReply()) {
      try {
        value->SetCommValueStr(data);
      } catch (const EConvertError& error) {
        FailRun(rsError, Tx(langkey::DM_ERR_InvalidValue) + Caption(item) + " (" + Q(error.what()) + ")");
        return;
      }
    }
    // The value now matches the device, so its bold mark and any refusal tooltip are cleared.
    value->Modified = false;
    MarkRow(*value);
    MarkRefusal(item, std::nullopt);
  }
  // Rows with no value still move the upload on to the next row.
  AdvanceUpload();
}

void TBaseParamFrame::AdvanceUpload() {
  ++FUploadIndex;
  // Progress counts every row, matching the maximum StartRun set for uploads.
  FProgress->setValue(FProgress->value() + 1);
  if (FUploadIndex < RowCount()) {
    FUploadState = rsTransfer;
    return;
  }
  // The values read from the device differ from the store, so they count as a change to store.
  FModified = true;
  SucceedRun(Tx(langkey::DM_TIP_Up_Succ));
}

void TBaseParamFrame::DownloadStepOnce() {
  if (CheckStep(FDownloadState, FDownloadErrorCount)) return;
  const TBaseParam* item = ItemOfRow(FDownloadIndex);
  if (FDownloadState == rsTransfer) {
    // Rows that will not be written are skipped without moving the progress bar.
    if (!WillWrite(item)) {
      AdvanceDownload(false);
      return;
    }
    FDownloadErrorCount = 0;
    // false means the value could not be converted and FailRun has already ended the run, so the
    // state is not moved to rsWait.
    if (SendWrite(*item)) FDownloadState = rsWait;
    return;
  }
  int returnCode = 0;
  switch (PollCommand(nullptr, &returnCode)) {
    case device::crWaiting:
      break;
    case device::crReply:
      // The write was accepted, so any earlier refusal tooltip goes.
      MarkRefusal(*item, std::nullopt);
      AdvanceDownload(true);
      break;
    case device::crNoReply:
      FailRun(rsTimeout, Tx(RunTexts().DownloadTimeout) + Caption(*item));
      break;
    default:
      if (!Retry(FDownloadErrorCount, *item, returnCode)) {
        FailRun(rsError, Tx(RunTexts().DownloadFail) + Caption(*item));
      } else {
        SendWrite(*item);
      }
  }
}

void TBaseParamFrame::AdvanceDownload(bool written) {
  ++FDownloadIndex;
  if (written) FProgress->setValue(FProgress->value() + 1);
  if (FDownloadIndex < RowCount()) {
    FDownloadState = rsTransfer;
    return;
  }
  SucceedRun(Tx(langkey::DM_TIP_Down_Succ));
}

bool TBaseParamFrame::Retry(int& errorCount) {
  // Allows two retries: the counts 1 and 2 pass, and 3 fails.
  return ++errorCount <= 2;
}

bool TBaseParamFrame::Retry(int& errorCount, const TBaseParam& item, int returnCode) {
  if (returnCode != 0) MarkRefusal(item, returnCode);
  return Retry(errorCount);
}

void TBaseParamFrame::SendRead(const TBaseParam& item) {
  // Only one command is pending at a time, and FLastTick starts the wait for its result.
  DiscardCommand();
  FCmdIsRead = true;
  FLastTick = GetTick();
  // A read that cannot leave leaves no command; its poll then counts as one more failed attempt.
  if (!Client().PropertyValueRead(DevIP, DevAddr, CmdObj, 0, item.DPType.Entry->DataLen, item.ID))
    CmdObj.reset();
}

bool TBaseParamFrame::SendWrite(const TBaseParam& item) {
  DiscardCommand();
  FCmdIsRead = false;
  FLastTick = GetTick();
  TBytes bytes;
  try {
    // WillWrite has already made sure that this item has a value.
    bytes = FParamValueManager.GetItemByID(item.ID)->GetCommValueStr();
  } catch (const EConvertError& error) {
    FailRun(rsError, Tx(langkey::DM_ERR_InvalidValue) + Caption(item) + " (" + Q(error.what()) + ")");
    return false;
  }
  // A send that cannot leave still returns true; the next poll then sees no command and counts a
  // failed attempt.
  if (!Client().PropertyValueWrite(DevIP, DevAddr, CmdObj, bytes, 0, item.ID)) CmdObj.reset();
  return true;
}

int TBaseParamFrame::PollCommand(std::string* data, int* returnCode) {
  // A missing command reads as crNoAck, which the callers treat as a failed attempt.
  if (!CmdObj) return device::crNoAck;
  std::string bytes;
  const int result = FCmdIsRead ? Client().CheckPropertyReadRet(*CmdObj, bytes, returnCode)
                                : Client().CheckPropertyWriteRet(*CmdObj, returnCode);
  if (result == device::crWaiting) {
    // A command that never comes to an end still ends its run.
    if (TickElapsed(FLastTick) <= static_cast<uint32_t>(FResultBound)) return device::crWaiting;
    DiscardCommand();
    return device::crNoReply;
  }
  // The finished command is released, and the data is handed back only when the caller asked for
  // it.
  CmdObj.reset();
  if (data != nullptr) *data = std::move(bytes);
  return result;
}

void TBaseParamFrame::DiscardCommand() {
  if (!CmdObj) return;
  if (FClient) FClient->Abandon(*CmdObj);
  CmdObj.reset();
}

const TBaseParam* TBaseParamFrame::DeviceTypeItem() const {
  // Both frames take the device type from the definition's Properties list.
  return FView ? FView->Define().Properties.GetItemByID(kDevTypePropertyID) : nullptr;
}

const TBaseParam* TBaseParamFrame::ItemOfRow(int index) const {
  // An index out of range yields nullptr, the same as a row whose item the definition lacks.
  return index >= 0 && index < RowCount() ? FRowItems[static_cast<size_t>(index)] : nullptr;
}

int TBaseParamFrame::RowCount() const {
  return static_cast<int>(FRowItems.size());
}

bool TBaseParamFrame::WillWrite(const TBaseParam* item) const {
  if (item == nullptr || !Writable(*item)) return false;
  const TParamValueItem* value = FParamValueManager.GetItemByID(item->ID);
  // A download of modified values writes only values that are still marked modified.
  return value != nullptr && (FRunKind != rkDownloadModified || value->Modified);
}

// ---- the twins ----

TDeviceParamFrame::TDeviceParamFrame(QWidget* parent) : TBaseParamFrame(parent) {
  setObjectName("DeviceParamFrame");
  Grid()->setObjectName("ParameterGrid");
}

TDeviceParamFrame::~TDeviceParamFrame() {
  // Values still unstored go into the project before the frame goes.
  StoreOnClose();
}

std::vector<const TBaseParam*> TDeviceParamFrame::DefineItems(TDeviceDefine& define) const {
  return Pointers<TBaseParam>(define.Parameters);
}

std::vector<const TBaseGroup*> TDeviceParamFrame::Groups(TDeviceDefine& define) const {
  return Pointers<TBaseGroup>(define.ParamGroups);
}

const TItemRunTexts& TDeviceParamFrame::RunTexts() const {
  // Static, so the returned reference outlives the call.
  static const TItemRunTexts texts{langkey::DM_ERR_UP_ParamFail, langkey::DM_ERR_UP_ParamTimeout,
                                   langkey::DM_ERR_Down_ParamFail, langkey::DM_ERR_Down_ParamTimeout};
  return texts;
}

TDevicePropertyFrame::TDevicePropertyFrame(QWidget* parent) : TBaseParamFrame(parent) {
  setObjectName("DevicePropertyFrame");
  Grid()->setObjectName("PropertyGrid");
}

TDevicePropertyFrame::~TDevicePropertyFrame() {
  StoreOnClose();
}

std::vector<const TBaseParam*> TDevicePropertyFrame::DefineItems(TDeviceDefine& define) const {
  return Pointers<TBaseParam>(define.Properties);
}

std::vector<const TBaseGroup*> TDevicePropertyFrame::Groups(TDeviceDefine& define) const {
  return Pointers<TBaseGroup>(define.PropertyGroups);
}

const TItemRunTexts& TDevicePropertyFrame::RunTexts() const {
  static const TItemRunTexts texts{langkey::DM_ERR_UP_PropFail, langkey::DM_ERR_UP_PropTimeout,
                                   langkey::DM_ERR_Down_PropFail, langkey::DM_ERR_Down_PropTimeout};
  return texts;
}

QString TDevicePropertyFrame::ValueFileName() const {
  // Builds "Property" plus the device ID plus ".dat"; for example, ID "12" gives "Property12.dat",
  // and with no device the ID part is left out.
  return "Property" + Q(DevNode != nullptr ? DevNode->ID : std::string()) + ".dat";
}

}  // namespace kvz::ui
