// kvz download, check, upgrade and firmware-info: the generated tables to the devices, their check by MD5,
// and the firmware upgrade, all devices at once.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>

#include "CliContext.h"
#include "CliProject.h"
#include "common/ConvertError.h"
#include "common/FileUtil.h"
#include "lang/AppLanguageUnit.h"
#include "project/IPNode.h"
#include "project/ProjectData.h"
#include "transfer/FirmDownloader.h"
#include "transfer/ResTables.h"
#include "transfer/RetryList.h"
#include "transfer/TransferBatch.h"

namespace kvz::cli {

namespace {

using namespace transfer;

// Intervals handed to Poll for downloads and checks here, and for upgrades on the next line.
constexpr auto kResPollInterval = std::chrono::milliseconds(100);      // as the download windows poll
constexpr auto kUpgradePollInterval = std::chrono::milliseconds(200);  // as the upgrade window polls

// "all" gives the whole kAllResChain in its own order. Any other word must name exactly one kind.
std::vector<TResKind> ResourceChain(const std::string& word) {
  if (word == "all") return {std::begin(kAllResChain), std::end(kAllResChain)};
  if (std::optional<TResKind> kind = ResKindByName(word)) return {*kind};
  throw TBadInput("unknown resource \"" + word +
                  "\"; one of room, gateway, dsnl, imnl, imglmap, vres, intercom, sip, all");
}

// One progress bar per device on stderr, redrawn in place; only when stderr is a terminal.
class TProgressBars {
 public:
  // Drawing is enabled only when stderr is a terminal, so redirected stderr never receives the
  // cursor escape codes.
  TProgressBars() : FEnabled(isatty(STDERR_FILENO) != 0) {}
  bool Enabled() const { return FEnabled; }
  void Draw(const std::vector<std::pair<std::string, int>>& bars) {
    if (!FEnabled) return;
    Erase();
    for (const auto& [label, percent] : bars) {
      // A bar's length is proportional to its percent: at 50 % it shows 15 '#' and 15 '.' of its
      // 30 places.
      const int filled = percent * kWidth / 100;
      std::cerr << label << " [" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
                << percent << "%\n";
    }
    // Remembers how many lines were drawn so that Erase can move back up exactly that far.
    FLines = bars.size();
    std::cerr.flush();
  }
  // Takes the bars away, so that a result line is not drawn over.
  void Erase() {
    if (!FEnabled || FLines == 0) return;
    // ESC[nA moves the cursor up n lines and ESC[J clears from there to the end of the screen, so
    // the next output starts where the bars began.
    std::cerr << "\x1b[" << FLines << "A\x1b[J";
    FLines = 0;
  }

 private:
  // Width of a bar in characters.
  static constexpr int kWidth = 30;
  // Set once at construction, from whether stderr is a terminal.
  bool FEnabled;
  // Number of bar lines currently on screen; 0 means there is nothing to erase.
  size_t FLines = 0;
};

void PrintResult(const TCliContext& context, const TBatchDevice& device, const TLinkResult& result) {
  const std::string state = BatchStateName(result.State);
  std::string line;
  TJsonObject json;
  // A result that carries a resource kind gets node, address, resource and state. One without a
  // kind gets only the address and state.
  if (result.Kind) {
    const std::string resource = GetResKindInfo(*result.Kind).Name;
    line = std::to_string(device.NodeID) + " " + device.IP + " " + resource + " " + state;
    json.Add("node", device.NodeID).Add("ip", device.IP).Add("resource", resource).Add("state", state);
  } else {
    line = device.IP + " " + state;
    json.Add("ip", device.IP).Add("state", state);
  }
  if (!result.Text.empty()) {
    line += " " + result.Text;
    // Extra text goes under "error" for a failed link and under "time" for any other state.
    json.Add(result.State == bsError ? "error" : "time", result.Text);
  }
  context.Print(line, json);
}

// The bars of the devices: a download or check names the node, an upgrade its address.
std::vector<std::pair<std::string, int>> Progress(const std::vector<TBatchSnapshot>& snapshots,
                                                  bool byAddress) {
  std::vector<std::pair<std::string, int>> bars;
  for (const TBatchSnapshot& device : snapshots)
    bars.emplace_back(byAddress ? device.IP : std::to_string(device.NodeID) + " " + device.IP,
                      device.Percent);
  return bars;
}

// Runs the job and prints each device's links as they end.
int RunBatch(const TCliContext& context, TBatchJob job, std::chrono::milliseconds pollInterval) {
  // The job is moved into the batch and is read back through batch.Job() from here on.
  TTransferBatch batch(std::move(job));
  const bool byAddress = batch.Job().Action == baUpgrade;
  TProgressBars bars;
  while (!batch.Ended()) {
    const std::vector<TLinkResult> ended = batch.Poll(pollInterval);
    // The bars are erased before any result is printed, so result lines do not mix with bar lines.
    if (!ended.empty()) bars.Erase();
    // result.Device is an index into the job's device list.
    for (const TLinkResult& result : ended) PrintResult(context, batch.Job().Devices[result.Device], result);
    // Every ended link wakes this loop: with hundreds of devices, bars nobody sees would cost more
    // than the exchanges.
    if (bars.Enabled()) bars.Draw(Progress(batch.Snapshot(), byAddress));
  }
  // A last erase leaves only the result lines once the batch has ended.
  bars.Erase();
  // The exit code is ecDeviceFailed when the batch reports any failure, and success otherwise.
  return batch.Failed() ? ecDeviceFailed : ecSuccess;
}

// The devices and their tables, all made before anything is sent; a table that cannot be made is bad input.
std::vector<TBatchDevice> PrepareDevices(const TProject& project, const std::string& resource,
                                         const std::string& nodes) {
  // The resource word is checked first, so an unknown resource is refused before any node is
  // selected.
  const std::vector<TResKind> chain = ResourceChain(resource);
  const std::vector<const TIPNode*> selected = SelectNodes(project, nodes);
  // An empty text means no address problem among the selected nodes.
  if (std::string problem = SharedAddressProblem(selected); !problem.empty()) throw TBadInput(problem);
  // One cache serves every node, and each table is asked for by kind and node.
  TResTableCache tables(project);
  std::vector<TBatchDevice> devices;
  for (const TIPNode* node : selected) {
    const std::string owner = "IP node " + std::to_string(node->NodeID);
    // The owner text goes to EngineAddress, presumably so that an unusable address is reported
    // against its IP node.
    TBatchDevice device{node->NodeID, node->ID, EngineAddress(node->IP, owner), {}};
    try {
      for (TResKind kind : chain) device.Tables.push_back(tables.Get(kind, *node));
    } catch (const EConvertError& error) {
      // Tables holds one entry for each kind that succeeded, so its size is the index of the kind
      // that threw. With room, gateway, dsnl where room succeeded, the size is 1 and the message
      // names gateway.
      throw TBadInput(owner + ": the " + GetResKindInfo(chain[device.Tables.size()]).Name +
                      " table cannot be made: " + error.what());
    }
    devices.push_back(std::move(device));
  }
  return devices;
}

std::shared_ptr<device::TFileTransceiver> OpenFileClient() {
  auto client = std::make_shared<device::TFileTransceiver>();
  // A file client that cannot open becomes bad input, with the language text for that error.
  if (!client->Open()) throw TBadInput(LangText(langkey::DM_ERR_CANT_OPEN_RES_PORT));
  return client;
}

// The devices that an earlier run's JSON lines (kvz --json) show failed or unsynchronized.
TRetryList ReadRetryFile(const std::string& file, TRetryKey key) {
  std::optional<std::string> text = ReadFileBytes(file);
  if (!text) throw TBadInput("--retry-failed: cannot read " + file);
  // The key selects what is collected from the earlier run: node numbers for download and check,
  // addresses for upgrade.
  TRetryList list = ReadRetryList(*text, key);
  if (!list.Problem.empty())
    throw TBadInput("--retry-failed: " + file + " line " + std::to_string(list.Line) + ": " + list.Problem);
  return list;
}

// The options download and check share, and upgrade's.
struct TTableOptions {
  std::string File;
  std::string Resource;
  // Defaults to all nodes; capture_default_str shows this in the help.
  std::string Nodes = "all";
  std::string RetryFile;
  int Pause = kStepPauseMs;
};

// The devices of a download or check: the nodes of --nodes, or those --retry-failed names (maybe none).
std::vector<TBatchDevice> TableDevices(const TProject& project, const TTableOptions& options) {
  if (options.RetryFile.empty()) return PrepareDevices(project, options.Resource, options.Nodes);
  std::string nodes;
  // The node numbers are joined like a --nodes list, so nodes 3 and 7 become "3,7".
  for (int node : ReadRetryFile(options.RetryFile, rkNode).Nodes)
    nodes += (nodes.empty() ? "" : ",") + std::to_string(node);
  ResourceChain(options.Resource);  // a wrong resource is refused even when nothing is left to retry
  // With nothing to retry the batch gets no devices instead of calling PrepareDevices with an
  // empty list.
  return nodes.empty() ? std::vector<TBatchDevice>{} : PrepareDevices(project, options.Resource, nodes);
}

// A download or check of the tables of one resource to IP nodes of a project.
int RunTables(TCliContext& context, TBatchAction action, const TTableOptions& options) {
  std::unique_ptr<TProject> project = LoadProjectFile(options.File);
  TBatchJob job;
  job.Action = action;
  // Every device and table is prepared before StartNetwork, so bad input is reported before
  // anything touches the network.
  job.Devices = TableDevices(*project, options);
  job.StepPauseMs = options.Pause;
  context.StartNetwork();
  job.FileClient = OpenFileClient();
  return RunBatch(context, std::move(job), kResPollInterval);
}

struct TUpgradeOptions {
  std::string Package;
  std::string IPs;
  std::string Project;
  std::string Nodes;
  std::string RetryFile;
  int Pause = kStepPauseMs;
  size_t Parallel = 0;
};

// The devices to upgrade, each address once, in the order given.
std::vector<TBatchDevice> UpgradeDevices(const TUpgradeOptions& options) {
  // The three bools are summed, so exactly one of --ip, --project or --retry-failed must be given.
  const int sources = !options.IPs.empty() + !options.Project.empty() + !options.RetryFile.empty();
  if (sources != 1) throw TBadInput("upgrade needs one of --ip, --project or --retry-failed");
  if (!options.Nodes.empty() && options.Project.empty()) throw TBadInput("--nodes needs --project");
  std::vector<TBatchDevice> devices;
  auto add = [&](const std::string& ip, const std::string& owner) {
    std::string address = EngineAddress(ip, owner);
    auto same = [&](const TBatchDevice& device) { return device.IP == address; };
    // An address is compared after EngineAddress and added only when no earlier device has it. The
    // new device gets node number 0 and the address both as its IP and as its ID.
    if (std::none_of(devices.begin(), devices.end(), same)) devices.push_back({0, address, address, {}});
  };
  if (!options.IPs.empty()) {
    for (const std::string& ip : SplitList(options.IPs)) add(ip, "--ip");
    return devices;
  }
  if (!options.RetryFile.empty()) {
    for (const std::string& ip : ReadRetryFile(options.RetryFile, rkAddress).Addresses)
      add(ip, options.RetryFile);
    return devices;
  }
  std::unique_ptr<TProject> project = LoadProjectFile(options.Project);
  // An empty --nodes means every node of the project.
  for (const TIPNode* node : SelectNodes(*project, options.Nodes.empty() ? "all" : options.Nodes))
    add(node->IP, "IP node " + std::to_string(node->NodeID));
  return devices;
}

int Upgrade(TCliContext& context, const TUpgradeOptions& options) {
  // Read once: the bytes checked are the bytes sent, even if the file is replaced meanwhile.
  std::shared_ptr<const TFirmPackage> package = LoadFirmPackage(options.Package);
  // LoadFirmPackage may give no package. In that case the check falls back to reading the file by
  // name, and job.Firmware carries a null package.
  if (package && package->TooLarge)
    throw TBadInput(options.Package + ": " + LangText(langkey::DM_ERR_Upgrade_FirmTooLarge));
  // When the bytes were loaded, the check runs on exactly those bytes.
  TFirmwareCheck check = package ? CheckFirmwareBytes(package->Data) : CheckFirmwarePackage(options.Package);
  if (!check.Valid)
    throw TBadInput(options.Package + ": " + LangText(langkey::DM_ERR_BadFirmware) + " " + check.Problem);
  TBatchJob job;
  job.Action = baUpgrade;
  job.Devices = UpgradeDevices(options);
  // The firmware carries the package, its path, and the device type and version that the check
  // found.
  job.Firmware = {package, options.Package, check.DevType, check.Version};
  job.StepPauseMs = options.Pause;
  // 0 is kept when --parallel is not given, since the option's range starts at 1.
  job.Parallel = options.Parallel;
  context.StartNetwork();
  job.FileClient = OpenFileClient();
  // An upgrade uses a parameter transceiver as well as the file client that download and check
  // use.
  job.ParamClient = std::make_shared<device::TParamTransceiver>();
  return RunBatch(context, std::move(job), kUpgradePollInterval);
}

int FirmwareInfo(TCliContext& context, const std::string& file) {
  // Only the package check runs: no network, no project.
  TFirmwareCheck check = CheckFirmwarePackage(file);
  if (!check.Valid)
    throw TBadInput(file + ": " + LangText(langkey::DM_ERR_BadFirmware) + " " + check.Problem);
  context.Print("devtype: " + check.DevType + "\nversion: " + check.Version,
                TJsonObject().Add("devtype", check.DevType).Add("version", check.Version));
  return ecSuccess;
}

// The help text shows the upper limit that AddPause enforces.
const std::string kPauseHelp = "Pause between two steps of each device's transfer, in milliseconds (0 to " +
                               std::to_string(kMaxStepPauseMs) + ")";
const std::string kRetryHelp =
    "Only the devices that FILE, the JSON lines (--json) of an earlier run, shows failed or unsynchronized";

void AddPause(CLI::App& command, int& pause) {
  // The parser refuses values outside 0..kMaxStepPauseMs, so the batch only receives pauses within
  // range.
  command.add_option("--pause", pause, kPauseHelp)
      ->type_name("MS")
      ->check(CLI::Range(0, kMaxStepPauseMs))
      ->capture_default_str();
}

// download and check: the same arguments.
CLI::App* AddTableCommand(CLI::App& app, TCliContext& context, TBatchAction action, TTableOptions& options) {
  // The action decides both the command word and its help text. The lambda captures the action by
  // value and the options by reference.
  const bool download = action == baDownload;
  CLI::App* command =
      context.AddCommand(app, download ? "download" : "check",
                         download ? "Download a generated table to the devices"
                                  : "Check by MD5 whether the devices hold the current table",
                         [&context, action, &options] { return RunTables(context, action, options); });
  command->add_option("FILE", options.File, "Project file (.pf)")->required();
  command
      ->add_option("RESOURCE", options.Resource,
                   "room | gateway | dsnl | imnl | imglmap | vres | intercom | sip | all")
      ->required();
  CLI::Option* nodes = command->add_option("--nodes", options.Nodes, kNodesHelp)->capture_default_str();
  // For download and check the parser itself refuses --retry-failed together with --nodes. Upgrade
  // checks its own option combinations in UpgradeDevices.
  command->add_option("--retry-failed", options.RetryFile, kRetryHelp)->type_name("FILE")->excludes(nodes);
  AddPause(*command, options.Pause);
  return command;
}

void AddTransferCommands(CLI::App& app, TCliContext& context) {
  // The options live as long as the program; the actions read them after parsing.
  static TTableOptions download, check;
  static TUpgradeOptions upgrade;
  static std::string infoFile;

  AddTableCommand(app, context, baDownload, download);
  AddTableCommand(app, context, baCheck, check);
  // The footer sums up the options that are shared by several commands in one place in the
  // top-level help.
  app.footer(
      "download, check and upgrade also take --pause MS (the pause between two steps of a transfer, 0 to " +
      std::to_string(kMaxStepPauseMs) +
      ", default 5) and --retry-failed FILE (only the devices an earlier run's --json output shows failed or "
      "unsynchronized); upgrade takes --parallel N (at most N devices at once). See kvz COMMAND --help.");

  CLI::App* upgradeCommand =
      context.AddCommand(app, "upgrade", "Upgrade the firmware of devices, all at once unless --parallel",
                         [&] { return Upgrade(context, upgrade); });
  upgradeCommand->add_option("PACKAGE", upgrade.Package, "Firmware package (.zip)")->required();
  upgradeCommand->add_option("--ip", upgrade.IPs, "Comma-separated device addresses")
      ->type_name("IP[,IP...]");
  upgradeCommand->add_option("--project", upgrade.Project, "Project file whose IP nodes to upgrade")
      ->type_name("FILE");
  upgradeCommand->add_option("--nodes", upgrade.Nodes, kNodesHelp)->type_name("LIST");
  upgradeCommand->add_option("--retry-failed", upgrade.RetryFile, kRetryHelp)->type_name("FILE");
  upgradeCommand
      ->add_option("--parallel", upgrade.Parallel,
                   "At most N devices upgrading at once, the next starting when one ends (default: all)")
      ->type_name("N")
      ->check(CLI::Range(size_t{1}, size_t{100000}));
  AddPause(*upgradeCommand, upgrade.Pause);

  CLI::App* info = context.AddCommand(app, "firmware-info", "Device type and version of a firmware package",
                                      [&] { return FirmwareInfo(context, infoFile); });
  info->add_option("PACKAGE", infoFile, "Firmware package (.zip)")->required();
}

// Registers this family under key 30 during static initialization.
TRegisterFamily registered(30, AddTransferCommands);

}  // namespace

}  // namespace kvz::cli
