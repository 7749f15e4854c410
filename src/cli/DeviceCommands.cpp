// kvz online, reboot, reset, devtype, prop read|write: the device utility and property commands.
// kvz online --project checks every selected IP node of a project at once.

#include <chrono>
#include <thread>

#include "CliContext.h"
#include "CliProject.h"
#include "common/MyUtilityUnit.h"
#include "device/DeviceParamParse.h"
#include "device/DeviceTransceiver.h"
#include "device/OnlineCheck.h"
#include "device/ParamTransceiver.h"
#include "lang/AppLanguageUnit.h"
#include "project/IPNode.h"

namespace kvz::cli {

namespace {

using device::TCheckResult;

// The pause between checks of a pending command, used both by PollToEnd and by the project-wide
// online loop.
constexpr auto kPollInterval = std::chrono::milliseconds(50);  // as the device pages poll

// One device: the IP node's address and the device address behind it.
struct TTarget {
  std::string IP;
  int Addr = 0;
};

// The address as the engine compares it: plain dotted decimal. The address test also refuses the broadcast
// address, which the parser alone would accept.
std::string DeviceAddress(const std::string& text) {
  std::optional<uint32_t> address = IsIPv4Text(text) ? ParseIPv4(text) : std::nullopt;
  if (!address) throw TBadInput("not an IPv4 address: " + text);
  return IPv4ToText(*address);
}

CLI::Option* AddTarget(CLI::App& command, TTarget& target, int defaultAddr) {
  // Set before add_option so that capture_default_str shows this command's own default in the
  // help.
  target.Addr = defaultAddr;
  command.add_option("--addr", target.Addr, "Device address behind the IP node")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  // The positional option is returned so the caller can loosen it or relate it to other options,
  // as online does.
  return command.add_option("IP", target.IP, "Address of the IP node")->required();
}

// Polls a sent command until its check gives a final code; the engine guarantees one within the time-outs.
template <class Check>
int PollToEnd(Check check) {
  for (;;) {
    int code = check();
    // Any code other than crWaiting ends the loop, including crNoReply and crRefused; the caller
    // decides what counts as success.
    if (code != device::crWaiting) return code;
    std::this_thread::sleep_for(kPollInterval);
  }
}

TJsonObject TargetJson(const TTarget& target) {
  return TJsonObject().Add("ip", target.IP).Add("addr", target.Addr);
}

struct TOnlineOptions {
  TTarget Target;
  std::string Project;
  std::string Nodes;
};

// Every selected IP node at once; one line per node as its check ends.
int OnlineNodes(TCliContext& context, const TOnlineOptions& options) {
  // The project is loaded and the nodes are selected before StartNetwork, so a bad file or node
  // list fails before the log is opened or the bind address applied.
  std::unique_ptr<TProject> project = LoadProjectFile(options.Project);
  const std::vector<const TIPNode*> nodes =
      SelectNodes(*project, options.Nodes.empty() ? "all" : options.Nodes);
  std::vector<device::TOnlineTarget> targets;
  for (const TIPNode* node : nodes) {
    const std::string nodeID = std::to_string(node->NodeID);
    // Each target is keyed by its node ID text and checked at device address 0. A target's index
    // equals its node's index in `nodes`, which the JSON output relies on.
    targets.push_back({nodeID, EngineAddress(node->IP, "IP node " + nodeID), 0});
  }
  context.StartNetwork();
  device::TDeviceTransceiver client;
  // Failing to open the local UDP port is reported as bad input with the localized message.
  if (!client.Open()) throw TBadInput(LangText(langkey::DM_ERR_CANT_OPEN_UDP_PORT));
  device::TOnlineCheck check(client);
  check.Start(targets);
  bool allOnline = true;
  for (;;) {
    // Lines are printed as checks finish, so their order can differ from the project's order.
    for (size_t index : check.Poll()) {
      const bool online = check.State(index) == device::osOnline;
      // One offline node makes the command exit with ecDeviceFailed, yet every node is still
      // reported.
      allOnline = allOnline && online;
      const device::TOnlineTarget& target = check.Target(index);
      context.Print(target.Key + " " + target.IP + (online ? " online" : " offline"),
                    TJsonObject()
                        .Add("node", nodes[index]->NodeID)
                        .Add("ip", target.IP)
                        .Add("addr", 0)
                        .Add("online", online));
    }
    // Done is tested only after the finished batch is printed, so the last results still appear.
    if (check.Done()) break;
    std::this_thread::sleep_for(kPollInterval);
  }
  return allOnline ? ecSuccess : ecDeviceFailed;
}

int Online(TCliContext& context, const TOnlineOptions& options) {
  // --project takes over entirely; CLI11 already refuses it together with IP or --addr.
  if (!options.Project.empty()) return OnlineNodes(context, options);
  // For online the positional is optional, so its absence is checked here.
  if (options.Target.IP.empty()) throw TBadInput("online needs an IP address or --project");
  const TTarget& target = options.Target;
  const std::string ip = DeviceAddress(target.IP);
  context.StartNetwork();
  device::TDeviceTransceiver client;
  std::unique_ptr<net::TUDPCmd> cmd;
  bool online = false;
  // online stays false when the send fails. The && runs the poll, which fills `online`, before
  // reading it, so the device counts as online only on crReply and a true answer.
  if (client.ASynCheckDevOnline(ip, target.Addr, cmd))
    online = PollToEnd([&] { return client.CheckOnlineRet(*cmd, online); }) == device::crReply && online;
  context.Print(online ? "online" : "offline", TargetJson({ip, target.Addr}).Add("online", online));
  return online ? ecSuccess : ecDeviceFailed;
}

int Reboot(TCliContext& context, const TTarget& target) {
  const std::string ip = DeviceAddress(target.IP);
  context.StartNetwork();
  device::TDeviceTransceiver client;
  std::unique_ptr<net::TUDPCmd> cmd;
  int retCode = -1, restartTime = 0;
  // A restart needs three things: the send succeeded, the poll ended with crReply, and the device
  // answered 0. restartTime from that reply is printed as seconds.
  bool restarts =
      client.AsynReboot(ip, target.Addr, cmd) &&
      PollToEnd([&] { return client.CheckRebootRet(*cmd, retCode, restartTime); }) == device::crReply &&
      retCode == 0;
  TJsonObject json = TargetJson({ip, target.Addr}).Add("result", restarts ? "restart" : "failed");
  if (restarts) json.Add("seconds", restartTime);
  context.Print(restarts ? "restart " + std::to_string(restartTime) : "failed", json);
  return restarts ? ecSuccess : ecDeviceFailed;
}

// The texts the device pages show for the outcome of a factory reset; empty for success.
std::string ResetFailure(int code, int retCode) {
  if (code == device::crNoReply) return "Timeout error";
  if (code != device::crReply || retCode == 2) return "Device not online";
  if (retCode == 0) return "";
  return retCode == 1 ? "Failed on reset to factory" : "Other error";
}

int Reset(TCliContext& context, const TTarget& target, int level) {
  const std::string ip = DeviceAddress(target.IP);
  context.StartNetwork();
  device::TDeviceTransceiver client;
  std::unique_ptr<net::TUDPCmd> cmd;
  int retCode = -1;
  // Starting at crNoAck means a request that could not be sent is reported as "Device not online".
  int code = device::crNoAck;
  if (client.AsynResetParam(ip, target.Addr, cmd, level))
    code = PollToEnd([&] { return client.CheckResetParamRet(*cmd, retCode); });
  std::string failure = ResetFailure(code, retCode);
  TJsonObject json = TargetJson({ip, target.Addr}).Add("result", failure.empty() ? "done" : "failed");
  if (!failure.empty()) json.Add("error", failure);
  context.Print(failure.empty() ? "done" : failure, json);
  return failure.empty() ? ecSuccess : ecDeviceFailed;
}

int DevType(TCliContext& context, const TTarget& target) {
  const std::string ip = DeviceAddress(target.IP);
  context.StartNetwork();
  device::TParamTransceiver client;
  int returnCode = 0;
  // ReadDevType returns its answer directly, so no polling loop is needed here.
  std::optional<std::string> type = client.ReadDevType(ip, target.Addr, &returnCode);
  TJsonObject json = TargetJson({ip, target.Addr});
  if (!type) {
    context.Print("no reply", json.Add("error", "no reply"));
    return ecDeviceFailed;
  }
  // A device that refuses the read answers without a type: that is no type to print.
  if (returnCode != 0) {
    context.Print("refused " + std::to_string(returnCode),
                  json.Add("error", "refused").Add("code", returnCode));
    return ecDeviceFailed;
  }
  context.Print(*type, json.Add("devtype", *type));
  return ecSuccess;
}

// The outcome of a property command: done (a read prints the bytes instead), refused with the device's
// code, or no reply.
int PrintPropertyOutcome(TCliContext& context, TJsonObject json, int code, int returnCode,
                         const std::optional<std::string>& readHex) {
  // A read passes its hex, so the plain line shows the bytes; a write passes nullopt and prints
  // "done".
  if (code == device::crReply) {
    json.Add("result", "done");
    if (readHex) json.Add("data", *readHex);
    context.Print(readHex.value_or("done"), json);
    return ecSuccess;
  }
  if (code == device::crRefused) {
    context.Print("refused " + std::to_string(returnCode),
                  json.Add("result", "refused").Add("code", returnCode));
    return ecDeviceFailed;
  }
  // Every other code, including crNoAck for a request that could not be sent, is reported as no
  // reply.
  context.Print("no reply", json.Add("result", "no reply"));
  return ecDeviceFailed;
}

int PropRead(TCliContext& context, const TTarget& target, int propertyID, int length) {
  const std::string ip = DeviceAddress(target.IP);
  context.StartNetwork();
  device::TParamTransceiver client;
  std::unique_ptr<net::TUDPCmd> cmd;
  TBytes data;
  int returnCode = 0, code = device::crNoAck;
  if (client.PropertyValueRead(ip, target.Addr, cmd, 0, length, propertyID))
    code = PollToEnd([&] { return client.CheckPropertyReadRet(*cmd, data, &returnCode); });
  // BytesToHex runs even when the read failed, but PrintPropertyOutcome uses the hex only with
  // crReply.
  return PrintPropertyOutcome(context, TargetJson({ip, target.Addr}).Add("prop", propertyID), code,
                              returnCode, BytesToHex(data));
}

int PropWrite(TCliContext& context, const TTarget& target, int propertyID, const std::string& hex) {
  const std::string ip = DeviceAddress(target.IP);
  // The hex and its length are checked before StartNetwork, so bad input fails before the log is
  // opened or any request is sent.
  std::optional<TBytes> value = HexToBytes(hex);
  if (!value) throw TBadInput("not hexadecimal bytes: " + hex);
  if (value->size() > device::kMaxPropertyLength)
    throw TBadInput("property value of " + std::to_string(value->size()) +
                    " bytes; at most 255 can be written");
  context.StartNetwork();
  device::TParamTransceiver client;
  std::unique_ptr<net::TUDPCmd> cmd;
  int returnCode = 0, code = device::crNoAck;
  if (client.PropertyValueWrite(ip, target.Addr, cmd, *value, 0, propertyID))
    code = PollToEnd([&] { return client.CheckPropertyWriteRet(*cmd, &returnCode); });
  return PrintPropertyOutcome(context, TargetJson({ip, target.Addr}).Add("prop", propertyID), code,
                              returnCode, std::nullopt);
}

void AddDeviceCommands(CLI::App& app, TCliContext& context) {
  // The options live as long as the program; the actions read them after parsing.
  static TOnlineOptions online;
  static TTarget reboot, reset, devType, propRead, propWrite;
  static int level = 0, readID = 0, readLength = 0, writeID = 0;
  static std::string writeHex;

  CLI::App* onlineCommand =
      context.AddCommand(app, "online", "Check whether a device, or every IP node of a project, is online",
                         [&] { return Online(context, online); });
  // online takes the positional IP optionally because --project can replace it.
  CLI::Option* onlineIP = AddTarget(*onlineCommand, online.Target, 0)->required(false);
  CLI::Option* onlineProject =
      onlineCommand
          ->add_option("--project", online.Project, "Project file whose IP nodes to check, all at once")
          ->excludes(onlineIP)
          ->excludes(onlineCommand->get_option("--addr"));
  // --nodes needs --project, so CLI11 rejects it when given alone.
  onlineCommand->add_option("--nodes", online.Nodes, kNodesHelp)->type_name("LIST")->needs(onlineProject);
  AddTarget(*context.AddCommand(app, "reboot", "Reboot a device", [&] { return Reboot(context, reboot); }),
            reboot, 0);
  CLI::App* resetCommand = context.AddCommand(app, "reset", "Reset a device to factory settings",
                                              [&] { return Reset(context, reset, level); });
  AddTarget(*resetCommand, reset, 0);
  resetCommand->add_option("--level", level, "Reset level")->check(CLI::Range(0, 255))->capture_default_str();
  AddTarget(*context.AddCommand(app, "devtype", "Read the device type (property 2)",
                                [&] { return DevType(context, devType); }),
            devType, device::kNodeSelfAddr);

  // prop has no action of its own. require_subcommand(1) means exactly one of read or write must
  // follow it.
  CLI::App* prop = app.add_subcommand("prop", "Read or write a device property");
  prop->require_subcommand(1);
  CLI::App* read = context.AddCommand(*prop, "read", "Read a property; prints its bytes as hex",
                                      [&] { return PropRead(context, propRead, readID, readLength); });
  AddTarget(*read, propRead, device::kNodeSelfAddr);
  read->add_option("PROPID", readID, "Property ID")->required()->check(CLI::Range(0, 65535));
  read->add_option("LEN", readLength, "Number of bytes")->required()->check(CLI::Range(0, 255));
  CLI::App* write = context.AddCommand(*prop, "write", "Write a property given as hex bytes",
                                       [&] { return PropWrite(context, propWrite, writeID, writeHex); });
  AddTarget(*write, propWrite, device::kNodeSelfAddr);
  write->add_option("PROPID", writeID, "Property ID")->required()->check(CLI::Range(0, 65535));
  write->add_option("HEX", writeHex, "The value's bytes")->required();
}

// Registered during static initialisation with order 20, so these commands come before the
// discovery family's 30 in the help.
TRegisterFamily registered(20, AddDeviceCommands);

}  // namespace

}  // namespace kvz::cli
