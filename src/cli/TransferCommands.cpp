// kvz download, check, upgrade and firmware-info: the generated tables to the devices, their check by MD5,
// and the firmware upgrade, all devices at once.

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

#include "CliContext.h"
#include "CliProject.h"
#include "common/ConvertError.h"
#include "lang/AppLanguageUnit.h"
#include "project/IPNode.h"
#include "project/ProjectData.h"
#include "transfer/FirmDownloader.h"
#include "transfer/ResDownloader.h"
#include "transfer/ResTables.h"

namespace kvz::cli {

namespace {

using namespace transfer;

constexpr auto kResPollInterval = std::chrono::milliseconds(100);      // as the download windows poll
constexpr auto kUpgradePollInterval = std::chrono::milliseconds(200);  // as the upgrade window polls

std::vector<TResKind> ResourceChain(const std::string& word) {
  if (word == "all") return {std::begin(kAllResChain), std::end(kAllResChain)};
  if (std::optional<TResKind> kind = ResKindByName(word)) return {*kind};
  throw TBadInput("unknown resource \"" + word +
                  "\"; one of room, gateway, dsnl, imnl, imglmap, vres, intercom, sip, all");
}

// One progress bar per device on stderr, redrawn in place; only when stderr is a terminal.
class TProgressBars {
 public:
  TProgressBars() : FEnabled(isatty(STDERR_FILENO) != 0) {}
  bool Enabled() const { return FEnabled; }
  void Draw(const std::vector<std::pair<std::string, int>>& bars) {
    if (!FEnabled) return;
    Erase();
    for (const auto& [label, percent] : bars) {
      const int filled = percent * kWidth / 100;
      std::cerr << label << " [" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
                << percent << "%\n";
    }
    FLines = bars.size();
    std::cerr.flush();
  }
  // Takes the bars away, so that a result line is not drawn over.
  void Erase() {
    if (!FEnabled || FLines == 0) return;
    std::cerr << "\x1b[" << FLines << "A\x1b[J";
    FLines = 0;
  }

 private:
  static constexpr int kWidth = 30;
  bool FEnabled;
  size_t FLines = 0;
};

// One device's chain of tables and where it stands.
struct TDeviceRun {
  const TIPNode* Node;
  std::string IP;
  std::vector<std::shared_ptr<const TResTable>> Tables;
  size_t Link = 0;
  bool Ended = false;
  bool Failed = false;
};

// How one link ended: the state word, the device time of a check, the error text.
struct TLinkOutcome {
  std::string State;
  std::string Time;
  std::string Error;
  bool Success() const { return State == "done" || State == "synchronized"; }
  bool EndsChain() const { return State == "error"; }
};

std::string DeviceTime(const TDateTime& time) {
  return FormatDate_yyyy_MM_dd(time) + " " + FormatTime_HHmmss(time);
}

void PrintOutcome(const TCliContext& context, const TDeviceRun& run, const TLinkOutcome& outcome) {
  const std::string resource = GetResKindInfo(run.Tables[run.Link]->Kind).Name;
  std::string line = std::to_string(run.Node->NodeID) + " " + run.IP + " " + resource + " " + outcome.State;
  TJsonObject json;
  json.Add("node", run.Node->NodeID).Add("ip", run.IP).Add("resource", resource).Add("state", outcome.State);
  if (!outcome.Time.empty()) {
    line += " " + outcome.Time;
    json.Add("time", outcome.Time);
  }
  if (!outcome.Error.empty()) {
    line += " " + outcome.Error;
    json.Add("error", outcome.Error);
  }
  context.Print(line, json);
}

// The tables of every device, all made before anything is sent; a table that cannot be made is bad input.
std::vector<TDeviceRun> PrepareRuns(const TProject& project, const std::string& resource,
                                    const std::string& nodes) {
  const std::vector<TResKind> chain = ResourceChain(resource);
  const std::vector<const TIPNode*> selected = SelectNodes(project, nodes);
  if (std::string problem = SharedAddressProblem(selected); !problem.empty()) throw TBadInput(problem);
  TResTableCache tables(project);
  std::vector<TDeviceRun> runs;
  for (const TIPNode* node : selected) {
    TDeviceRun run{node, EngineAddress(node->IP, "IP node " + std::to_string(node->NodeID)), {}};
    try {
      for (TResKind kind : chain) run.Tables.push_back(tables.Get(kind, *node));
    } catch (const EConvertError& error) {
      throw TBadInput("IP node " + std::to_string(node->NodeID) + ": the " +
                      GetResKindInfo(chain[run.Tables.size()]).Name +
                      " table cannot be made: " + error.what());
    }
    runs.push_back(std::move(run));
  }
  return runs;
}

std::shared_ptr<device::TFileTransceiver> OpenFileClient() {
  auto client = std::make_shared<device::TFileTransceiver>();
  if (!client->Open()) throw TBadInput(LangText(langkey::DM_ERR_CANT_OPEN_RES_PORT));
  return client;
}

// Wakes the thread that runs the chains as soon as any link ends, so a device's next link starts at once
// instead of at the next poll.
class TLinkEnded {
 public:
  void Notify() {
    {
      std::lock_guard guard(FLock);
      FEnded = true;
    }
    FWake.notify_one();
  }
  // Waits until a link has ended since the last call, or `interval` has passed.
  void Wait(std::chrono::milliseconds interval) {
    std::unique_lock guard(FLock);
    FWake.wait_for(guard, interval, [this] { return FEnded; });
    FEnded = false;
  }

 private:
  std::mutex FLock;
  std::condition_variable FWake;
  bool FEnded = false;
};

// Runs every device's chain at once, link after link per device, on the threads of `manager`: `prepare`
// makes the thread of a device's current link, `outcome` reads how an ended thread went, `percent` how far
// a running one is.
template <class Manager, class Prepare, class Outcome, class Percent>
int RunChains(const TCliContext& context, Manager& manager, std::vector<TDeviceRun>& runs, Prepare prepare,
              Outcome outcome, Percent percent) {
  using TThread = std::remove_reference_t<decltype(manager[0])>;
  manager.StopAll();
  TLinkEnded linkEnded;
  auto prepareLink = [&](TDeviceRun& run) {
    TThread& thread = prepare(manager, run);
    thread.FOnEnded = [&linkEnded] { linkEnded.Notify(); };
    return &thread;
  };
  std::vector<TThread*> current;
  for (TDeviceRun& run : runs) current.push_back(prepareLink(run));
  manager.StartAll();
  TProgressBars bars;
  bool allEnded = runs.empty();
  while (!allEnded) {
    linkEnded.Wait(kResPollInterval);
    allEnded = true;
    std::vector<std::pair<std::string, int>> progress;
    for (size_t i = 0; i < runs.size(); ++i) {
      TDeviceRun& run = runs[i];
      if (!run.Ended && !current[i]->IsRunning()) {
        TLinkOutcome result = outcome(*current[i]);
        bars.Erase();
        PrintOutcome(context, run, result);
        run.Failed |= !result.Success();
        manager.Remove(*current[i]);
        run.Ended = result.EndsChain() || ++run.Link == run.Tables.size();
        if (!run.Ended) {
          current[i] = prepareLink(run);
          current[i]->Start();
        }
      }
      allEnded &= run.Ended;
      // Every ended link wakes this loop: with hundreds of devices, bars nobody sees would cost more
      // than the exchanges.
      if (!bars.Enabled()) continue;
      const int links = static_cast<int>(run.Tables.size());
      const int done = static_cast<int>(run.Link) * 100 + (run.Ended ? 0 : percent(*current[i]));
      progress.emplace_back(std::to_string(run.Node->NodeID) + " " + run.IP, run.Ended ? 100 : done / links);
    }
    bars.Draw(progress);
  }
  bars.Erase();
  manager.StopAll();
  const bool failed = std::any_of(runs.begin(), runs.end(), [](const TDeviceRun& run) { return run.Failed; });
  return failed ? ecDeviceFailed : ecSuccess;
}

int Download(TCliContext& context, const std::string& file, const std::string& resource,
             const std::string& nodes) {
  std::unique_ptr<TProject> project = LoadProjectFile(file);
  std::vector<TDeviceRun> runs = PrepareRuns(*project, resource, nodes);
  context.StartNetwork();
  auto client = OpenFileClient();
  auto prepare = [&](TResDownloadManager& manager, const TDeviceRun& run) -> TResDownloadThread& {
    const TResTable& table = *run.Tables[run.Link];
    TResDownloadThread& thread = manager.CreateNew();
    TResDownloader& downloader = thread.Downloader();
    downloader.FTransceiver = client;
    downloader.LoadResString(table.Content);
    downloader.FResFile = table.FileName;
    downloader.FIP = run.IP;
    downloader.FResID = static_cast<uint16_t>(table.ResID);
    downloader.FRefID = run.Node->ID;
    return thread;
  };
  auto outcome = [](const TResDownloadThread& thread) {
    const TResDownloader& downloader = thread.Downloader();
    return downloader.Finished() ? TLinkOutcome{"done", "", ""}
                                 : TLinkOutcome{"error", "", downloader.ErrorStr()};
  };
  auto percent = [](const TResDownloadThread& thread) { return thread.Downloader().TransPercent(); };
  return RunChains(context, ResDownloadManager(), runs, prepare, outcome, percent);
}

int Check(TCliContext& context, const std::string& file, const std::string& resource,
          const std::string& nodes) {
  std::unique_ptr<TProject> project = LoadProjectFile(file);
  std::vector<TDeviceRun> runs = PrepareRuns(*project, resource, nodes);
  context.StartNetwork();
  auto client = OpenFileClient();
  auto prepare = [&](TResCheckManager& manager, const TDeviceRun& run) -> TResCheckThread& {
    const TResTable& table = *run.Tables[run.Link];
    TResCheckThread& thread = manager.CreateNew();
    TResChecker& checker = thread.Checker();
    checker.FTransceiver = client;
    checker.FIP = run.IP;
    checker.FResID = static_cast<uint16_t>(table.ResID);
    checker.FRefID = run.Node->ID;
    checker.FRefMD5 = table.MD5;
    return thread;
  };
  auto outcome = [](const TResCheckThread& thread) {
    const TResChecker& checker = thread.Checker();
    if (checker.State() != rcsDone) return TLinkOutcome{"error", "", checker.ErrorStr()};
    return TLinkOutcome{checker.Synchronized() ? "synchronized" : "unsynchronized",
                        DeviceTime(checker.DownloadTime()), ""};
  };
  auto percent = [](const TResCheckThread&) { return 0; };
  return RunChains(context, ResCheckManager(), runs, prepare, outcome, percent);
}

struct TUpgradeOptions {
  std::string Package;
  std::string IPs;
  std::string Project;
  std::string Nodes;
};

// The addresses to upgrade, each once, in the order given.
std::vector<std::string> UpgradeAddresses(const TUpgradeOptions& options) {
  if (options.IPs.empty() == options.Project.empty())
    throw TBadInput("upgrade needs either --ip or --project");
  if (!options.Nodes.empty() && options.Project.empty()) throw TBadInput("--nodes needs --project");
  std::vector<std::string> addresses;
  auto add = [&](const std::string& ip, const std::string& owner) {
    std::string address = EngineAddress(ip, owner);
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
      addresses.push_back(address);
  };
  if (!options.IPs.empty()) {
    for (const std::string& ip : SplitList(options.IPs)) add(ip, "--ip");
    return addresses;
  }
  std::unique_ptr<TProject> project = LoadProjectFile(options.Project);
  for (const TIPNode* node : SelectNodes(*project, options.Nodes.empty() ? "all" : options.Nodes))
    add(node->IP, "IP node " + std::to_string(node->NodeID));
  return addresses;
}

int Upgrade(TCliContext& context, const TUpgradeOptions& options) {
  // Read once: the bytes checked are the bytes sent, even if the file is replaced meanwhile.
  std::shared_ptr<const TFirmPackage> package = LoadFirmPackage(options.Package);
  if (package && package->TooLarge)
    throw TBadInput(options.Package + ": " + LangText(langkey::DM_ERR_Upgrade_FirmTooLarge));
  TFirmwareCheck check = package ? CheckFirmwareBytes(package->Data) : CheckFirmwarePackage(options.Package);
  if (!check.Valid)
    throw TBadInput(options.Package + ": " + LangText(langkey::DM_ERR_BadFirmware) + " " + check.Problem);
  const std::vector<std::string> addresses = UpgradeAddresses(options);
  context.StartNetwork();
  auto fileClient = OpenFileClient();
  auto paramClient = std::make_shared<device::TParamTransceiver>();

  TFirmDownloadManager& manager = FirmDownloadManager();
  manager.StopAll();
  for (const std::string& ip : addresses) {
    TFirmDownloader& downloader = manager.CreateNew().Downloader();
    downloader.SetFirmPackage(package, options.Package);
    downloader.FIP = ip;
    downloader.FRefID = ip;
    downloader.FTransceiver = fileClient;
    downloader.FParamTransceiver = paramClient;
    downloader.FDevType = check.DevType;
    downloader.FFirmversion = check.Version;
  }
  manager.StartAll();

  TProgressBars bars;
  std::vector<bool> reported(addresses.size(), false);
  bool failed = false;
  for (size_t left = addresses.size(); left > 0;) {
    std::this_thread::sleep_for(kUpgradePollInterval);
    std::vector<std::pair<std::string, int>> progress;
    for (size_t i = 0; i < addresses.size(); ++i) {
      const TFirmDownloadThread& thread = manager[i];
      const TFirmDownloader& downloader = thread.Downloader();
      progress.emplace_back(downloader.FIP, downloader.TransPercent());
      if (reported[i] || thread.IsRunning()) continue;
      reported[i] = true;
      --left;
      bars.Erase();
      TJsonObject json;
      json.Add("ip", downloader.FIP);
      if (downloader.Finished()) {
        context.Print(downloader.FIP + " done", json.Add("state", "done"));
      } else {
        failed = true;
        context.Print(downloader.FIP + " error " + downloader.ErrorStr(),
                      json.Add("state", "error").Add("error", downloader.ErrorStr()));
      }
    }
    bars.Draw(progress);
  }
  bars.Erase();
  manager.StopAll();
  return failed ? ecDeviceFailed : ecSuccess;
}

int FirmwareInfo(TCliContext& context, const std::string& file) {
  TFirmwareCheck check = CheckFirmwarePackage(file);
  if (!check.Valid)
    throw TBadInput(file + ": " + LangText(langkey::DM_ERR_BadFirmware) + " " + check.Problem);
  context.Print("devtype: " + check.DevType + "\nversion: " + check.Version,
                TJsonObject().Add("devtype", check.DevType).Add("version", check.Version));
  return ecSuccess;
}

void AddTransferCommands(CLI::App& app, TCliContext& context) {
  // The options live as long as the program; the actions read them after parsing.
  static std::string downloadFile, downloadResource, downloadNodes = "all";
  static std::string checkFile, checkResource, checkNodes = "all";
  static TUpgradeOptions upgrade;
  static std::string infoFile;
  const std::string resourceHelp = "room | gateway | dsnl | imnl | imglmap | vres | intercom | sip | all";

  CLI::App* download = context.AddCommand(app, "download", "Download a generated table to the devices", [&] {
    return Download(context, downloadFile, downloadResource, downloadNodes);
  });
  download->add_option("FILE", downloadFile, "Project file (.pf)")->required();
  download->add_option("RESOURCE", downloadResource, resourceHelp)->required();
  download->add_option("--nodes", downloadNodes, kNodesHelp)->capture_default_str();

  CLI::App* check =
      context.AddCommand(app, "check", "Check by MD5 whether the devices hold the current table",
                         [&] { return Check(context, checkFile, checkResource, checkNodes); });
  check->add_option("FILE", checkFile, "Project file (.pf)")->required();
  check->add_option("RESOURCE", checkResource, resourceHelp)->required();
  check->add_option("--nodes", checkNodes, kNodesHelp)->capture_default_str();

  CLI::App* upgradeCommand =
      context.AddCommand(app, "upgrade", "Upgrade the firmware of devices, all at once",
                         [&] { return Upgrade(context, upgrade); });
  upgradeCommand->add_option("PACKAGE", upgrade.Package, "Firmware package (.zip)")->required();
  upgradeCommand->add_option("--ip", upgrade.IPs, "Comma-separated device addresses")
      ->type_name("IP[,IP...]");
  upgradeCommand->add_option("--project", upgrade.Project, "Project file whose IP nodes to upgrade")
      ->type_name("FILE");
  upgradeCommand->add_option("--nodes", upgrade.Nodes, kNodesHelp)->type_name("LIST");

  CLI::App* info = context.AddCommand(app, "firmware-info", "Device type and version of a firmware package",
                                      [&] { return FirmwareInfo(context, infoFile); });
  info->add_option("PACKAGE", infoFile, "Firmware package (.zip)")->required();
}

TRegisterFamily registered(30, AddTransferCommands);

}  // namespace

}  // namespace kvz::cli
