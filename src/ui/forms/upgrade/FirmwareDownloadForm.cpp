/*
 * Shows and drives firmware upgrades of the project's IP nodes. Add asks TUpgradeSelForm for nodes
 * and a package, puts one row per node in the record set and starts a TTransferBatch. Follow
 * records in FSources which batch and device index each row's ID belongs to, then starts the
 * timer. Every tick polls all batches, takes their snapshots and writes each row through
 * ShowUpgrade, and the timer stops once every batch has ended. Rows and batches are tied only by
 * the row's ID field, so FSources must be kept in step whenever rows are deleted or retried. Add
 * reads nodes from FProject, so SetProject has to run first.
 */
#include "forms/upgrade/FirmwareDownloadForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/AppMessageUnit.h"
#include "app/StartOptions.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"
#include "forms/upgrade/UpgradeSelForm.h"
#include "grid/ProgressDelegate.h"
#include "transfer/FirmDownloader.h"
#include "views/ipnode/IPNodeRows.h"

namespace kvz::ui {

namespace {

using namespace transfer;

// The timer fires every 200 ms while it runs, and each tick rereads every row.
constexpr int kTickMs = 200;
constexpr int32_t kFirstState = -1;    // LastState before anything was shown
constexpr int32_t kWaitingState = -2;  // held back by the parallel limit

// ID holds the node's ID and is the key of FSources. ID and LastState get no grid column.
// LastState keeps the state last drawn, so ShowUpgrade can skip unchanged ticks.
std::vector<TMyField> UpgradeFields() {
  using enum TFieldKind;
  return {TMyField("NodeID", fkInteger).Locked(),        TMyField("IP", fkString, 15).Locked(),
          TMyField("Name", fkWideString, 100).Locked(),  TMyField("Sychronize", fkInteger).Locked(),
          TMyField("Progress", fkPlainInteger).Locked(), TMyField("ID", fkString, 32).Locked(),
          TMyField("Brief", fkWideString, 255).Locked(), TMyField("LastState", fkPlainInteger).Locked()};
}

// The text Brief shows while an upgrade is in this state.
QString StepText(int32_t state) {
  // The table is indexed by the step value itself, so the keys must stay in the order of the steps
  // from fdsNone to fdsDone.
  static constexpr const char* kKeys[] = {"DM_TIP_LoadFirm",    "DM_TIP_VerifyDevice",   "DM_TIP_DownloadReq",
                                          "DM_TIP_Downloading", "DM_TIP_VerifyDownload", "DM_TIP_Reboot",
                                          "DM_TIP_RebootWait",  "DM_TIP_CheckUpgrade",   "DM_TIP_Finished"};
  if (state == kWaitingState) return Tx("DM_TIP_WaitTurn");
  // A value outside that span gives empty text rather than reading past the table.
  if (state < fdsNone || state > fdsDone) return QString();
  return Tx(kKeys[state]);
}

// The state a row shows for a device of a batch: the upgrade's own, or the waiting mark.
int32_t ShownState(const TBatchSnapshot& upgrade) {
  switch (upgrade.State) {
    case bsRunning:
      // A step below fdsNone is raised to fdsNone, so StepText always has a key for a running
      // upgrade. A device held back by the parallel limit shows the waiting mark instead.
      return upgrade.Waiting ? kWaitingState : std::max(upgrade.Step, int{fdsNone});
    case bsDone:
      return fdsDone;
    default:
      // Every batch state other than running or done is shown as failed.
      return fdsError;
  }
}

}  // namespace

// The port starts as the file port. SetTransferPort can still change it until OpenClients creates
// the clients, which read FPort at that moment.
TFirmwareDownloadForm::TFirmwareDownloadForm(QWidget* parent) : TBaseForm(parent), FPort(net::kFilePort) {
  setObjectName("FirmwareDownloadForm");
  MQuery.CreateDataSet(UpgradeFields());
  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  FProgressDelegate = new TProgressDelegate(MGrid);
  auto* buttons = new QHBoxLayout;
  Btn_Add = NewButton("Btn_Add", buttons);
  Btn_Remove = NewButton("Btn_Remove", buttons);
  Btn_ClearFail = NewButton("Btn_ClearFail", buttons);
  Btn_ClearFinished = NewButton("Btn_ClearFinished", buttons);
  Btn_ClearAll = NewButton("Btn_ClearAll", buttons);
  Btn_RetryFailed = NewButton("Btn_RetryFailed", buttons);
  buttons->addStretch();
  Label_Parallel = new QLabel;
  Label_Parallel->setObjectName("Label_Parallel");
  // The parallel limit is read into each batch when that batch starts, so a change affects only
  // later Adds and retries.
  Spin_Parallel = NewSpin("Spin_Parallel", 0, 9999, 0);
  Label_Parallel->setBuddy(Spin_Parallel);
  buttons->addWidget(Label_Parallel);
  buttons->addWidget(Spin_Parallel);
  Btn_Close = NewButton("Btn_Close", buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MGrid);
  layout->addLayout(buttons);
  FTimer = new QTimer(this);
  FTimer->setObjectName("Timer");
  FTimer->setInterval(kTickMs);
  // Only Follow starts the timer, and TimerTick stops it once all batches have ended.
  connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
  connect(Btn_Add, &QPushButton::clicked, this, Guarded([this](bool) { Btn_AddClick(); }));
  connect(Btn_Remove, &QPushButton::clicked, this, Guarded([this](bool) { Btn_RemoveClick(); }));
  connect(Btn_ClearFail, &QPushButton::clicked, this, [this] { ClearRows(ssUnsynchronized); });
  connect(Btn_ClearFinished, &QPushButton::clicked, this, [this] { ClearRows(ssSynchronized); });
  // Passing -1 deletes every row, whatever its state.
  connect(Btn_ClearAll, &QPushButton::clicked, this, [this] { ClearRows(-1); });
  connect(Btn_RetryFailed, &QPushButton::clicked, this, Guarded([this](bool) { Btn_RetryFailedClick(); }));
  connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
  resize(900, 480);
  ApplyLanguage();
}

TFirmwareDownloadForm::~TFirmwareDownloadForm() {
  // The timer stops before the batches are released, so no tick polls them afterwards. Released
  // upgrades go on, and AdoptReleasedUpgrades hands them to the next window's SetProject.
  FTimer->stop();
  for (auto& batch : FBatches) batch->Release();
  FBatches.clear();
  // The grid's model watches the record set: it goes first.
  delete MGrid;
}

void TFirmwareDownloadForm::SetColumns() {
  MGrid->SetColumns({{"NodeID", Tx("DM_LABEL_NodeID")},
                     {"IP", Tx("DM_LABEL_IP")},
                     {"Name", Tx("DM_LABEL_Name")},
                     {"Sychronize", Tx("DM_LABEL_Sychronize"), TColumnEditor::ceState, SyncStateChoices()},
                     {"Progress", Tx("DM_LABEL_Progress")},
                     {"Brief", Tx("DM_LABEL_Brief")}});
  // The delegate is set after SetColumns because the column's place comes from the model that
  // SetColumns rebuilds. ApplyLanguage calls this on every language change.
  MGrid->setItemDelegateForColumn(MGrid->Model().ColumnOf("Progress"), FProgressDelegate);
}

void TFirmwareDownloadForm::ApplyLanguage() {
  setWindowTitle(Tx("DM_LABEL_FirmwareUpgarde"));
  SetColumns();
  MGrid->setAccessibleName(Tx("DM_LABEL_FirmwareUpgarde"));
  Btn_Add->setText(Tx("DM_Btn_Add"));
  Btn_Remove->setText(Tx("DM_Btn_Remove"));
  Btn_ClearFail->setText(Tx("DM_Btn_ClearFail"));
  Btn_ClearFinished->setText(Tx("DM_Btn_ClearFinished"));
  Btn_ClearAll->setText(Tx("DM_Btn_ClearAll"));
  Btn_RetryFailed->setText(Tx("DM_Btn_RetryFailed"));
  Btn_Close->setText(Tx("DM_Btn_Close"));
  Label_Parallel->setText(Tx("DM_LABEL_Parallel"));
}

void TFirmwareDownloadForm::SetProject(TProject* project) {
  FProject = project;
  // Each adopted batch gets its rows before Follow maps it, so the first tick finds a row for
  // every device.
  for (std::unique_ptr<TTransferBatch>& batch : TTransferBatch::AdoptReleasedUpgrades()) {
    for (const TBatchDevice& device : batch->Job().Devices) AppendRow(device);
    Follow(std::move(batch));
  }
}

bool TFirmwareDownloadForm::OpenClients() {
  if (!FFileTransceiver) {
    auto client = std::make_shared<device::TFileTransceiver>(FPort);
    // A client is kept only once it has opened, so a failed open is tried again on the next Add or
    // retry. If the file client opens but the parameter client fails, the file client stays.
    if (!client->Open()) return false;
    FFileTransceiver = std::move(client);
  }
  if (!FParamTransceiver) {
    auto client = std::make_shared<device::TParamTransceiver>(FPort);
    if (!client->Open()) return false;
    FParamTransceiver = std::move(client);
  }
  return true;
}

void TFirmwareDownloadForm::Btn_AddClick() {
  if (!OpenClients()) ShowError(Tx("DM_ERR_CANT_OPEN_RES_PORT"));
  TUpgradeSelForm selection(this);
  selection.SetProject(FProject);
  if (selection.Execute() != QDialog::Accepted) return;
  // Read once: the bytes checked are the bytes every device of this Add receives.
  const std::string file = selection.FirmwareFile().toStdString();
  std::shared_ptr<const TFirmPackage> package = LoadFirmPackage(file);
  // A missing or oversized package is not checked, so check keeps its default value.
  const TFirmwareCheck check =
      package && !package->TooLarge ? CheckFirmwareBytes(package->Data) : TFirmwareCheck{};
  if (package && !package->TooLarge && !check.Valid) ShowError(Tx("DM_ERR_BadFirmware"));
  // The device type and version come from the checked bytes when they are valid, and from the
  // selection window's values otherwise.
  TBatchJob job;
  job.Action = baUpgrade;
  // An unreadable package ends each upgrade with its error, shown in the rows.
  job.Firmware = {package, file, check.Valid ? check.DevType : selection.DevType(),
                  check.Valid ? check.Version : selection.FirmVersion()};
  for (const std::string& ID : selection.SelectedIDs()) {
    // Never two upgrades of one node: not one shown here, nor one running unseen from anywhere else.
    if (RecordOfNode(MQuery, ID) >= 0 || FirmDownloadManager().HasRunning(ID)) continue;
    // IDs that the project does not hold are dropped without adding a row.
    const TIPNode* node = FProject->IPNodes.GetNodeByID(ID);
    if (node == nullptr) continue;
    job.Devices.push_back({node->NodeID, node->ID, node->IP, {}});
    AppendRow(job.Devices.back());
  }
  // Nothing starts when every selected node was skipped, for example when all chosen nodes already
  // have rows.
  if (!job.Devices.empty()) StartBatch(std::move(job));
}

void TFirmwareDownloadForm::StartBatch(TBatchJob job) {
  job.FileClient = FFileTransceiver;
  job.ParamClient = FParamTransceiver;
  job.StepPauseMs = TransferPauseMs();
  job.Parallel = static_cast<size_t>(Spin_Parallel->value());
  Follow(std::make_unique<TTransferBatch>(std::move(job)));
}

void TFirmwareDownloadForm::Follow(std::unique_ptr<TTransferBatch> batch) {
  const std::vector<TBatchDevice>& devices = batch->Job().Devices;
  // A device's RefID replaces any earlier entry. After a retry, the row therefore follows the new
  // batch, while the old batch stays in FBatches.
  for (size_t i = 0; i < devices.size(); ++i) FSources[devices[i].RefID] = {batch.get(), i};
  FBatches.push_back(std::move(batch));
  // Calling start on a running QTimer restarts it, so each new batch resets the tick interval.
  FTimer->start();
}

void TFirmwareDownloadForm::AppendRow(const TBatchDevice& device) {
  // A device adopted from a closed window is known by its node's ID; the project gives its number and name.
  const TIPNode* node = FProject != nullptr ? FProject->IPNodes.GetNodeByID(device.RefID) : nullptr;
  MQuery.Append();
  // Without a project node, the row falls back to the device's own NodeID and an empty name.
  MQuery.SetValue("NodeID", int32_t{node != nullptr ? node->NodeID : device.NodeID});
  MQuery.SetValue("IP", TextValue(device.IP));
  MQuery.SetValue("Name", TextValue(node != nullptr ? node->Name : std::string()));
  // New rows start as downloading, which DeleteRow treats as still running.
  MQuery.SetValue("Sychronize", int32_t{ssDownloading});
  MQuery.SetValue("Progress", int32_t{0});
  MQuery.SetValue("ID", TextValue(device.RefID));
  MQuery.SetValue("Brief", TextValue(std::string()));
  MQuery.SetValue("LastState", kFirstState);
  MQuery.Post();
}

void TFirmwareDownloadForm::TimerTick() {
  // Each batch is snapshotted once per tick, so all rows of one batch show the same moment.
  std::map<const TTransferBatch*, std::vector<TBatchSnapshot>> snapshots;
  for (auto& batch : FBatches) {
    batch->Poll();
    snapshots[batch.get()] = batch->Snapshot();
  }
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    auto source = FSources.find(RowID(recNo));
    // The row's ID finds its batch and device index, and that index selects the device's entry in
    // the batch's snapshot vector.
    if (source != FSources.end()) ShowUpgrade(recNo, snapshots[source->second.Batch][source->second.Device]);
  }
  // Each batch took away only its own ended workers; upgrades of others in the shared manager go on.
  if (std::all_of(FBatches.begin(), FBatches.end(), [](const auto& batch) { return batch->Ended(); }))
    FTimer->stop();
}

// This asks each batch for a fresh snapshot rather than using the last tick's, so the answer is
// current at close time.
bool TFirmwareDownloadForm::HasWaiting() const {
  return std::any_of(FBatches.begin(), FBatches.end(), [](const auto& batch) {
    const std::vector<TBatchSnapshot> devices = batch->Snapshot();
    return std::any_of(devices.begin(), devices.end(),
                       [](const TBatchSnapshot& device) { return device.Waiting; });
  });
}

void TFirmwareDownloadForm::reject() {
  // With no waiting device, the window closes without asking.
  if (HasWaiting() && !AskYesNo(Tx("DM_TIP_QueryCloseWaiting"))) return;
  TBaseForm::reject();
}

void TFirmwareDownloadForm::ShowUpgrade(int recNo, const TBatchSnapshot& upgrade) {
  const int32_t state = ShownState(upgrade);
  // When both state and percent are unchanged, the row is left alone, so idle ticks write nothing.
  if (state == RowInteger(recNo, "LastState") && upgrade.Percent == RowInteger(recNo, "Progress")) return;
  if (state == fdsDone) {
    // A finished upgrade always shows 100 and the finished text, whatever percent the snapshot
    // reports.
    WriteRow(recNo, "Progress", int32_t{100});
    WriteRow(recNo, "Sychronize", int32_t{ssSynchronized});
    WriteRow(recNo, "Brief", TextValue(StepText(fdsDone).toStdString()));
  } else if (state == fdsError) {
    WriteRow(recNo, "Progress", int32_t{0});
    WriteRow(recNo, "Sychronize", int32_t{ssUnsynchronized});
    // A failed upgrade shows the snapshot's own text instead of a step text, and its progress
    // drops to 0.
    WriteRow(recNo, "Brief", TextValue(upgrade.Text));
  } else {
    WriteRow(recNo, "Progress", int32_t{upgrade.Percent});
    WriteRow(recNo, "Brief", TextValue(StepText(state).toStdString()));
  }
  // LastState is written on every path, so the next tick compares against what is now drawn.
  WriteRow(recNo, "LastState", state);
}

void TFirmwareDownloadForm::Btn_RemoveClick() {
  const QModelIndex current = MGrid->currentIndex();
  if (!current.isValid()) return;
  // The grid row is mapped to its record, and a negative record number deletes nothing.
  const int recNo = MGrid->RecordOfRow(current.row());
  if (recNo >= 0) DeleteRow(recNo);
}

void TFirmwareDownloadForm::ClearRows(int sync) {
  // The loop walks from the last record down, so a deletion never shifts records still to be
  // visited. For example, with rows 0 to 3, deleting row 2 leaves rows 0 and 1 where they were.
  for (int recNo = MQuery.RecordCount() - 1; recNo >= 0; --recNo)
    if (sync < 0 || RowInteger(recNo, "Sychronize") == sync) DeleteRow(recNo);
}

void TFirmwareDownloadForm::DeleteRow(int recNo) {
  const std::string ID = RowID(recNo);
  const int32_t sync = RowInteger(recNo, "Sychronize");
  auto source = FSources.find(ID);
  if (source != FSources.end()) {
    // A running upgrade is stopped first: a transfer under way is cancelled on the device.
    if (sync != ssSynchronized && sync != ssUnsynchronized)
      source->second.Batch->StopDevice(source->second.Device);
    // Once the entry is erased, TimerTick no longer looks up this ID.
    FSources.erase(source);
  }
  // Delete acts on the current record, so the record set is moved there first.
  MQuery.MoveTo(recNo);
  MQuery.Delete();
}

void TFirmwareDownloadForm::Btn_RetryFailedClick() {
  if (!OpenClients()) ShowError(Tx("DM_ERR_CANT_OPEN_RES_PORT"));
  // The failed devices of one batch try again together, with the very package they had.
  std::map<const TTransferBatch*, TBatchJob> retries;
  // Only failed rows that still have a source are retried, and their rows are reset at once to
  // downloading with no progress.
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    auto source = FSources.find(RowID(recNo));
    if (RowInteger(recNo, "Sychronize") != ssUnsynchronized || source == FSources.end()) continue;
    const TBatchJob& failed = source->second.Batch->Job();
    TBatchJob& retry = retries[source->second.Batch];
    retry.Action = baUpgrade;
    // Copying Firmware shares the same package pointer, so no file is read again.
    retry.Firmware = failed.Firmware;
    retry.Devices.push_back(failed.Devices[source->second.Device]);
    WriteRow(recNo, "Sychronize", int32_t{ssDownloading});
    WriteRow(recNo, "Progress", int32_t{0});
    WriteRow(recNo, "Brief", TextValue(std::string()));
    WriteRow(recNo, "LastState", kFirstState);
  }
  // One new batch starts for each original batch, and Follow then points each retried row at its
  // new batch.
  for (auto& [batch, job] : retries) StartBatch(std::move(job));
}

std::string TFirmwareDownloadForm::RowID(int recNo) const {
  // Field indexes are looked up by name on every call.
  return ValueAsString(MQuery.RecordValue(recNo, MQuery.FieldIndex("ID")));
}

int32_t TFirmwareDownloadForm::RowInteger(int recNo, std::string_view field) const {
  return ValueAsInteger(MQuery.RecordValue(recNo, MQuery.FieldIndex(field)));
}

void TFirmwareDownloadForm::WriteRow(int recNo, std::string_view field, TFieldValue value) {
  MQuery.SetRecordValue(recNo, MQuery.FieldIndex(field), std::move(value));
}

}  // namespace kvz::ui
