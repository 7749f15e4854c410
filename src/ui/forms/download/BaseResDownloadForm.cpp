/*
 * Lists every IP node of a project as a grid row and runs a check or download batch for the ticked
 * ones, one table or a chain of tables per device. StartBatch or a retry hands a TBatchJob to
 * RunJob, which resets those rows and starts the timer. Each tick polls the TTransferBatch; on
 * every tenth tick, or at its end, the tick copies the batch's snapshots into FResults and into
 * the rows. FRowOfNode ties a snapshot's node ID to its record, FKeptResults counts the results
 * already kept per device, and FWorkType decides whether bars show live percentages. SetIdle
 * switches the buttons between a running and an idle window.
 */
#include "forms/download/BaseResDownloadForm.h"

#include <algorithm>
#include <iterator>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppMessageUnit.h"
#include "app/FileDialogUnit.h"
#include "app/StartOptions.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"
#include "common/ConvertError.h"
#include "common/FileUtil.h"
#include "grid/DBGrid.h"
#include "grid/ProgressDelegate.h"
#include "lang/AppLanguageUnit.h"
#include "project/IPNode.h"
#include "project/ProjectData.h"

namespace kvz::ui {

using namespace transfer;

namespace {

// The batch is polled often, so that a device's next table starts within a tick of the last one's end, as
// it does under kvz; the rows are redrawn on every tenth tick.
constexpr int kTickMs = 10;
constexpr int kTicksPerShow = 10;
constexpr int kStateIconRoom = 40;  // the icon beside a state's text, and the cell's margins
const QString kResultsFilter = "csv file|*.csv|all file|*.*";

// Only a check's two answers count here; ShowRow and Brief use this to tell a link that was
// compared with the device from one that was sent or that failed.
bool IsCheckResult(const TLinkResult& result) {
  return result.State == bsSynchronized || result.State == bsUnsynchronized;
}

}  // namespace

TBaseResDownloadForm::TBaseResDownloadForm(std::vector<TResKind> chain, QWidget* parent)
    : TBaseForm(parent), FChain(std::move(chain)) {
  // The object name tells a one-table window from the all-resources chain; the chain's extra
  // progress columns are why its grid is made wider below.
  setObjectName(FChain.size() == 1 ? "ResDownloadForm" : "AllResDownloadForm");
  CreateFields();
  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  MGrid->setMinimumSize(FChain.size() == 1 ? 800 : 1250, 360);
  // The result or error text takes the room that is left, so it shows in full.
  MGrid->horizontalHeader()->setStretchLastSection(true);

  auto* buttons = new QHBoxLayout;
  Btn_SelAll = NewButton("Btn_SelAll", buttons);
  Btn_UnSelAll = NewButton("Btn_UnSelAll", buttons);
  Btn_Check = NewButton("Btn_Check", buttons);
  Btn_Start = NewButton("Btn_Start", buttons);
  Btn_Stop = NewButton("Btn_Stop", buttons);
  Btn_RetryFailed = NewButton("Btn_RetryFailed", buttons);
  Btn_ExportResults = NewButton("Btn_ExportResults", buttons);
  buttons->addStretch();
  Btn_Close = NewButton("Btn_Close", buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MGrid);
  layout->addLayout(buttons);

  connect(Btn_SelAll, &QPushButton::clicked, this, Guarded([this](bool) { Btn_SelectClick(true); }));
  connect(Btn_UnSelAll, &QPushButton::clicked, this, Guarded([this](bool) { Btn_SelectClick(false); }));
  connect(Btn_Check, &QPushButton::clicked, this, Guarded([this](bool) { Btn_CheckClick(); }));
  connect(Btn_Start, &QPushButton::clicked, this, Guarded([this](bool) { Btn_StartClick(); }));
  connect(Btn_Stop, &QPushButton::clicked, this, Guarded([this](bool) { Btn_StopClick(); }));
  connect(Btn_RetryFailed, &QPushButton::clicked, this, Guarded([this](bool) { Btn_RetryFailedClick(); }));
  connect(Btn_ExportResults, &QPushButton::clicked, this,
          Guarded([this](bool) { Btn_ExportResultsClick(); }));
  connect(Btn_Close, &QPushButton::clicked, this, &QDialog::reject);
  FTimer.setInterval(kTickMs);
  // The timer runs only while a batch does: RunJob starts it and TimerTick or Stop ends it, so
  // whether it is active is exactly what Running reports.
  connect(&FTimer, &QTimer::timeout, this, [this] { RunAction([this] { TimerTick(); }); });
  // With no batch and no results yet, this leaves Stop, Retry and Export disabled; it must run
  // after every button exists, since SetIdle touches them all.
  SetIdle(true);
  ApplyLanguage();
}

TBaseResDownloadForm::~TBaseResDownloadForm() {
  // The grid follows MQuery, which is gone before the base class deletes the child widgets.
  delete MGrid;
}

namespace {

// The progress column of the chain's link: one "Progress" column, or one per table of a chain.
std::string ProgressField(const std::vector<TResKind>& chain, size_t link) {
  // With a one-table chain the column is "Progress"; with more links each takes its kind's name
  // after "Progress_", so CreateFields, SetColumns, ResetRow and ShowRow all find link N's bar by
  // the same name.
  return chain.size() == 1 ? "Progress" : std::string("Progress_") + GetResKindInfo(chain[link]).Name;
}

}  // namespace

void TBaseResDownloadForm::CreateFields() {
  std::vector<TMyField> fields{{"Select", TFieldKind::fkBoolean},
                               TMyField("NodeID", TFieldKind::fkPlainInteger).Locked(),
                               TMyField("IP", TFieldKind::fkString).Locked(),
                               TMyField("Name", TFieldKind::fkWideString).Locked(),
                               TMyField("Sychronize", TFieldKind::fkPlainInteger).Locked()};
  for (size_t link = 0; link < FChain.size(); ++link)
    fields.push_back(TMyField(ProgressField(FChain, link), TFieldKind::fkPlainInteger).Locked());
  fields.push_back(TMyField("ID", TFieldKind::fkString).Locked());
  fields.push_back(TMyField("Brief", TFieldKind::fkWideString).Locked());
  // Which bars of the row a check has painted red, one bit per link.
  fields.push_back(TMyField("RedBars", TFieldKind::fkPlainInteger).Locked());
  MQuery.CreateDataSet(std::move(fields));
}

void TBaseResDownloadForm::SetColumns() {
  TGridColumn select{"Select", Tx("DM_LABEL_Select"), TColumnEditor::ceCheck};
  select.DirectWrite = true;
  std::vector<TGridColumn> columns{
      select,
      {"NodeID", Tx("DM_LABEL_NodeID")},
      {"IP", Tx("DM_LABEL_IP")},
      {"Name", Tx("DM_LABEL_Name")},
      {"Sychronize", Tx("DM_LABEL_Sychronize"), TColumnEditor::ceState, SyncStateChoices()}};
  for (size_t link = 0; link < FChain.size(); ++link) {
    TGridColumn bar{ProgressField(FChain, link), FChain.size() == 1
                                                     ? Tx("DM_LABEL_Progress")
                                                     : Tx(GetResKindInfo(FChain[link]).ColumnKey)};
    // Each bar's mark reads the row's RedBars bit for its own link, captured by value, so a
    // repaint shows whatever ShowRow last wrote.
    bar.Mark = [this, link](int recNo) -> std::optional<TCellMark> {
      if (!BarIsRed(recNo, link)) return std::nullopt;
      return TCellMark{Qt::red, {}, {}};
    };
    columns.push_back(std::move(bar));
  }
  columns.emplace_back("Brief", Tx("DM_LABEL_Brief"));
  MGrid->SetColumns(std::move(columns));
  // The progress delegate is placed by field name, since a column's index depends on the chain's
  // length.
  for (size_t link = 0; link < FChain.size(); ++link)
    MGrid->setItemDelegateForColumn(MGrid->Model().ColumnOf(ProgressField(FChain, link)),
                                    new TProgressDelegate(MGrid));
  // SetColumns runs again on every language change, so the state column is refitted to the newly
  // translated texts.
  FitStateColumn();
}

// The state column fits its longest state, which no row shows yet when the grid sizes its columns.
void TBaseResDownloadForm::FitStateColumn() {
  int width = 0;
  for (const TGridChoice& choice : SyncStateChoices())
    width = std::max(width, MGrid->fontMetrics().horizontalAdvance(choice.Text));
  // For example, if the longest translated state measures 90 pixels, the column is set to 130 with
  // kStateIconRoom.
  MGrid->setColumnWidth(MGrid->Model().ColumnOf("Sychronize"), width + kStateIconRoom);
}

void TBaseResDownloadForm::ApplyLanguage() {
  const QString caption =
      FChain.size() == 1 ? Tx(GetResKindInfo(FChain.front()).CaptionKey) : Tx("DM_LABEL_DownloadAllRes");
  setWindowTitle(caption);
  MGrid->setAccessibleName(caption);
  SetColumns();
  Btn_SelAll->setText(Tx("DM_Btn_SelAll"));
  Btn_UnSelAll->setText(Tx("DM_Btn_UnSelAll"));
  Btn_Check->setText(Tx("DM_Btn_Check"));
  Btn_Start->setText(Tx("DM_Btn_Start"));
  Btn_Stop->setText(Tx("DM_Btn_Stop"));
  Btn_RetryFailed->setText(Tx("DM_Btn_RetryFailed"));
  Btn_ExportResults->setText(Tx("DM_Btn_ExportResults"));
  Btn_Close->setText(Tx("DM_Btn_Close"));
}

void TBaseResDownloadForm::SetProject(TProject* project) {
  FProject = project;
  FillRows();
  FitStateColumn();
}

void TBaseResDownloadForm::FillRows() {
  // The map is rebuilt with the rows, since every record number changes once the set is emptied.
  FRowOfNode.clear();
  TDataSetUpdate update(MQuery);
  MQuery.EmptyDataSet();
  for (const TIPNode& node : FProject->IPNodes) {
    MQuery.Append();
    MQuery.SetValue("Select", false);
    MQuery.SetValue("NodeID", int32_t{node.NodeID});
    MQuery.SetValue("IP", TextValue(node.IP));
    MQuery.SetValue("Name", TextValue(node.Name));
    MQuery.SetValue("Sychronize", int32_t{ssUnchecked});
    for (size_t link = 0; link < FChain.size(); ++link)
      MQuery.SetValue(ProgressField(FChain, link), int32_t{0});
    MQuery.SetValue("ID", node.ID);
    MQuery.SetValue("RedBars", int32_t{0});
    MQuery.Post();
    // Read after Post, this record number is what later snapshots are matched to through the
    // node's ID.
    FRowOfNode[node.ID] = MQuery.RecNo();
  }
}

void TBaseResDownloadForm::SetTransferPort(uint16_t port, const device::TClientTimeouts& timeouts) {
  FTransferPort = port;
  FTimeouts = timeouts;
  // Dropped so that the next OpenTransceiver makes a client on the new port and time-outs.
  FTransceiver.reset();
}

void TBaseResDownloadForm::Btn_SelectClick(bool ticked) {
  const int field = MQuery.FieldIndex("Select");
  // Every record is written, not only the rows on screen.
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) MQuery.SetRecordValue(recNo, field, ticked);
}

void TBaseResDownloadForm::OpenTransceiver() {
  // Made once and reused by later batches until SetTransferPort drops it.
  if (FTransceiver) return;
  auto transceiver = std::make_shared<device::TFileTransceiver>(FTransferPort, FTimeouts);
  if (!transceiver->Open()) ShowError(Tx("DM_ERR_CANT_OPEN_RES_PORT"));
  FTransceiver = std::move(transceiver);
}

std::vector<TBatchDevice> TBaseResDownloadForm::TickedDevices() {
  std::vector<const TIPNode*> nodes;
  const int select = MQuery.FieldIndex("Select");
  const int id = MQuery.FieldIndex("ID");
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    if (!ValueAsBoolean(MQuery.RecordValue(recNo, select))) continue;
    // A row whose node ID no longer resolves in the project is left out.
    if (const TIPNode* node = FProject->IPNodes.GetNodeByID(ValueAsString(MQuery.RecordValue(recNo, id))))
      nodes.push_back(node);
  }
  // Two rows on one device would interleave their transfers of one table there. A node without an address
  // reaches no device: its row fails on its own.
  std::vector<const TIPNode*> addressed;
  // Only nodes whose IP parses as IPv4 take part in the shared-address check; the others still
  // become devices below.
  std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(addressed),
               [](const TIPNode* node) { return ParseIPv4(node->IP).has_value(); });
  if (std::string problem = SharedAddressProblem(addressed); !problem.empty())
    ShowError(QString::fromStdString(problem));
  // Every table is made before anything is sent or any row changes: one that cannot be made stops the batch.
  TResTableCache tables(*FProject);
  std::vector<TBatchDevice> devices;
  for (const TIPNode* node : nodes) {
    TBatchDevice device{node->NodeID, node->ID, node->IP, {}};
    try {
      for (TResKind kind : FChain) device.Tables.push_back(tables.Get(kind, *node));
    } catch (const EConvertError& error) {
      // Tables holds the links made before the throw, so its size is the failing link's index: in
      // a seven-link chain whose third table fails, the size is 2 and FChain[2] is named.
      ShowError(QString::fromStdString(node->Name + " (" + std::to_string(node->NodeID) +
                                       "): " + GetResKindInfo(FChain[device.Tables.size()]).Name + ": " +
                                       error.what()));
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

void TBaseResDownloadForm::StartBatch(TBatchAction action) {
  // The client is opened before the rows are read, so a port that cannot be opened is reported
  // before any table is made.
  OpenTransceiver();
  std::vector<TBatchDevice> devices = TickedDevices();
  // With nothing ticked, the earlier batch, its rows and its results stay as they were, so Retry
  // and Export still work on them.
  if (devices.empty()) return;
  // Earlier results are dropped only when a new Check or Start really begins; a retry adds to
  // them.
  FResults.clear();
  TBatchJob job;
  job.Action = action;
  job.Devices = std::move(devices);
  job.FileClient = FTransceiver;
  job.StepPauseMs = TransferPauseMs();
  // A retry does not set this, so ShowRow and Brief go on reading the action of the last Check or
  // Start.
  FWorkType = action;
  RunJob(std::move(job));
}

void TBaseResDownloadForm::RunJob(TBatchJob job) {
  // Only the job's devices are reset; rows outside it keep what the last batch left.
  for (const TBatchDevice& device : job.Devices) ResetRow(FRowOfNode.at(device.RefID));
  // One zero count per device, in the job's device order, which KeepResults matches to snapshot
  // positions.
  FKeptResults.assign(job.Devices.size(), 0);
  // Replacing FBatch destroys the previous batch, whose results were kept when it ended or was
  // stopped.
  FBatch = std::make_unique<TTransferBatch>(std::move(job));
  SetIdle(false);
  FTimer.start();
}

void TBaseResDownloadForm::Btn_RetryFailedClick() {
  if (!FBatch) return;
  // RetryJob builds the job from the last batch; when it has no devices the window stays as it is.
  TBatchJob job = RetryJob(*FBatch);
  if (!job.Devices.empty()) RunJob(std::move(job));
}

void TBaseResDownloadForm::TimerTick() {
  FBatch->Poll();
  // The end is never skipped: an ended batch is always shown. FTicks runs on across batches, so
  // the first show after a start may come after fewer than ten ticks.
  if (!FBatch->Ended() && ++FTicks % kTicksPerShow != 0) return;
  const std::vector<TBatchSnapshot> snapshots = FBatch->Snapshot();
  // Results are kept from the same snapshots the rows are drawn from, so the export matches what
  // was shown.
  KeepResults(snapshots);
  ShowSnapshot(snapshots);
  if (!FBatch->Ended()) return;
  // Stopping the timer ends Running, so the window may close; SetIdle then weighs Retry and Export
  // for the finished batch.
  FTimer.stop();
  SetIdle(true);
}

void TBaseResDownloadForm::KeepResults(const std::vector<TBatchSnapshot>& snapshots) {
  // One time stamp per look: every link seen to end in the same snapshot gets the same time, at
  // most one show interval after it really ended.
  const TDateTime now = TDateTime::Now();
  for (size_t device = 0; device < snapshots.size(); ++device) {
    const std::vector<TLinkResult>& results = snapshots[device].Results;
    // The reference makes the count persist: a device with 1 kept result whose snapshot now holds
    // 3 adds results[1] and results[2] and is left at 3.
    for (size_t& kept = FKeptResults.at(device); kept < results.size(); ++kept)
      FResults.push_back(ResultRow(FBatch->Job(), results[kept], now));
  }
}

void TBaseResDownloadForm::Btn_StopClick() {
  // The timer stops first, so no tick polls a batch that is being stopped.
  FTimer.stop();
  if (FBatch) {
    FBatch->Stop();
    // The rows keep what they last showed; the results name the devices that were stopped.
    KeepResults(FBatch->Snapshot());
  }
  SetIdle(true);
}

void TBaseResDownloadForm::Btn_ExportResultsClick() {
  const QString fileName =
      AskFileName({TFileDialogKind::Save, QString(), "DownloadResults.csv", kResultsFilter, "csv"});
  // With an empty name nothing is written.
  if (fileName.isEmpty()) return;
  // FResults holds every link kept since the last Check or Start, retries included; only a
  // returned error text is shown.
  if (auto error = WriteFileAtomic(fileName.toStdString(), BatchResultsCsv(FResults)))
    ShowError(QString::fromStdString(*error));
}

void TBaseResDownloadForm::SetIdle(bool idle) {
  // The buttons that would start or change a batch are off while one runs; Stop is the reverse.
  for (QPushButton* button : {Btn_SelAll, Btn_UnSelAll, Btn_Check, Btn_Start}) button->setEnabled(idle);
  Btn_Stop->setEnabled(!idle);
  // Retry is offered only if RetryJob finds devices in the last batch, asked anew each time the
  // window goes idle.
  Btn_RetryFailed->setEnabled(idle && FBatch && !RetryJob(*FBatch).Devices.empty());
  Btn_ExportResults->setEnabled(idle && !FResults.empty());
}

void TBaseResDownloadForm::reject() {
  // A running batch is stopped first (Stop), never left behind by a closed window.
  if (Running()) return;
  TBaseForm::reject();
}

void TBaseResDownloadForm::Write(int recNo, const std::string& field, const TFieldValue& value) {
  const int index = MQuery.FieldIndex(field);
  if (MQuery.RecordValue(recNo, index) != value) MQuery.SetRecordValue(recNo, index, value);
}

bool TBaseResDownloadForm::BarIsRed(int recNo, size_t link) const {
  // RedBars is a bit mask over links: a value of 6 (binary 110) makes links 1 and 2 red and leaves
  // link 0 normal.
  return (ValueAsInteger(MQuery.RecordValue(recNo, MQuery.FieldIndex("RedBars"))) >> link) & 1;
}

void TBaseResDownloadForm::ResetRow(int recNo) {
  // Downloading is shown at the start of a check as well; ShowRow replaces it once an answer is
  // in.
  Write(recNo, "Sychronize", int32_t{ssDownloading});
  for (size_t link = 0; link < FChain.size(); ++link) Write(recNo, ProgressField(FChain, link), int32_t{0});
  Write(recNo, "RedBars", int32_t{0});
  Write(recNo, "Brief", TFieldValue{});
}

void TBaseResDownloadForm::ShowSnapshot(const std::vector<TBatchSnapshot>& snapshots) {
  for (const TBatchSnapshot& snapshot : snapshots) {
    auto row = FRowOfNode.find(snapshot.RefID);
    if (row != FRowOfNode.end()) ShowRow(row->second, snapshot);
  }
}

void TBaseResDownloadForm::ShowRow(int recNo, const TBatchSnapshot& snapshot) {
  // A stopped row keeps what it last showed.
  if (snapshot.State == bsStopped) return;
  const std::vector<TLinkResult>& results = snapshot.Results;
  bool unsynchronized = false;
  int32_t red = 0;
  for (size_t link = 0; link < FChain.size(); ++link) {
    const std::string field = ProgressField(FChain, link);
    // A check is one question: its bar has nothing to show until its answer is in.
    if (link == results.size() && snapshot.State == bsRunning && FWorkType == baDownload)
      Write(recNo, field, int32_t{snapshot.LinkPercent});
    if (link >= results.size()) continue;
    const TLinkResult& result = results[link];
    // A failed link keeps the bar where it stopped.
    if (result.State != bsError) Write(recNo, field, int32_t{100});
    // Once a table of the device differs, every later table's bar is red as well.
    unsynchronized = unsynchronized || result.State == bsUnsynchronized;
    // For a three-link check answered Synchronized, Unsynchronized, Synchronized: link 0 stays
    // normal, links 1 and 2 turn red, and RedBars becomes 6.
    if (unsynchronized && IsCheckResult(result)) red |= 1 << link;
  }
  Write(recNo, "RedBars", red);
  // While running, a row stays Downloading until a link answers: Unsynchronized once any link
  // differs, Synchronized while the latest answer matches.
  TSyncState sync = ssDownloading;
  if (snapshot.State == bsRunning) {
    if (unsynchronized)
      sync = ssUnsynchronized;
    else if (!results.empty() && IsCheckResult(results.back()))
      sync = ssSynchronized;
  } else {
    // Once ended, only a done or synchronized batch state shows Synchronized; an error or any
    // other end shows Unsynchronized.
    sync = snapshot.State == bsDone || snapshot.State == bsSynchronized ? ssSynchronized : ssUnsynchronized;
  }
  Write(recNo, "Sychronize", int32_t{sync});
  Write(recNo, "Brief", TextValue(Brief(snapshot).toStdString()));
}

QString TBaseResDownloadForm::Brief(const TBatchSnapshot& snapshot) const {
  // An error's own text wins over every other brief.
  if (snapshot.State == bsError) return QString::fromStdString(snapshot.Text);
  const bool ended = snapshot.State != bsRunning;
  // A download, or any chain, ends with Finished; only a one-table check goes on to show the
  // device's time.
  if (ended && (FWorkType == baDownload || FChain.size() > 1)) return Tx("DM_LABEL_Finished");
  // While running, and for an ended one-table check, the time shows only when the last link holds
  // a check answer; otherwise the brief is empty.
  if (snapshot.Results.empty() || !IsCheckResult(snapshot.Results.back())) return {};
  const TDateTime& time = snapshot.Results.back().DeviceTime;
  // The device's time follows the UpdateTime label, formatted with the current language's
  // settings.
  return Tx("DM_LABEL_UpdateTime") +
         QString::fromStdString(FormatDateTime(time, AppLanguage().FormatSettings()));
}

}  // namespace kvz::ui
