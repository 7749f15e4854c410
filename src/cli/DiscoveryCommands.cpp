// kvz discover, set-ip, set-node-id: the multicast "SWITCH" protocol from the command line.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>

#include "CliContext.h"
#include "common/CodePage.h"
#include "common/MyUtilityUnit.h"
#include "discovery/IPNodeSearch.h"
#include "discovery/SwitchDatagram.h"

namespace kvz::cli {

namespace {

using discovery::TNetIPNode;
using TClock = std::chrono::steady_clock;

// How long set-ip and set-node-id wait for the device's answer after the request is sent.
constexpr auto kAnswerWait = std::chrono::seconds(10);

// Collects what the search thread hands out, for the command's own thread to take.
class TCollectingListener : public discovery::TIPNodeSearchListener {
 public:
  // Result is meaningful only for set-ID answers; find and setup events carry 0.
  struct TEvent {
    TNetIPNode Node;
    uint8_t Result = 0;
  };

  // These callbacks run on the search thread. Push hands each event to the command's thread
  // through the queues guarded by FLock.
  void OnIPNodeFind(TNetIPNode node) override { Push(FFound, {std::move(node), 0}); }
  void OnIPNodeSetup(TNetIPNode node) override { Push(FSetups, {std::move(node), 0}); }
  void OnIPNodeSetID(TNetIPNode node, uint8_t result) override { Push(FSetIDs, {std::move(node), result}); }

  // The next found node, waiting until `deadline` at most.
  std::optional<TNetIPNode> NextFound(TClock::time_point deadline) {
    std::optional<TEvent> event = Next(FFound, deadline, nullptr);
    if (!event) return std::nullopt;
    return std::move(event->Node);
  }
  // The first setup answer from the device with this serial number and device type.
  std::optional<TEvent> SetupAnswerOf(const TNetIPNode& device, TClock::time_point deadline) {
    return Next(FSetups, deadline, &device);
  }
  std::optional<TEvent> SetIDAnswerOf(const TNetIPNode& device, TClock::time_point deadline) {
    return Next(FSetIDs, deadline, &device);
  }

 private:
  // Answers are recognised by serial number and device type, as the windows do.
  static bool IsFrom(const TEvent& event, const TNetIPNode* device) {
    // With no device every event matches. Otherwise both the serial number and the device type
    // must agree, so the same serial under another type is ignored.
    return device == nullptr ||
           (event.Node.Fserialno == device->Fserialno && event.Node.FDevType == device->FDevType);
  }

  void Push(std::deque<TEvent>& queue, TEvent event) {
    {
      // The lock is released before notify_all, so a woken waiter can take it at once.
      std::lock_guard guard(FLock);
      queue.push_back(std::move(event));
    }
    FChanged.notify_all();
  }

  // The first queued event from `device` (any device when nullptr); others are dropped.
  std::optional<TEvent> Next(std::deque<TEvent>& queue, TClock::time_point deadline,
                             const TNetIPNode* device) {
    std::unique_lock lock(FLock);
    for (;;) {
      // Events that do not match are discarded, so a later call cannot return an answer from
      // another device.
      while (!queue.empty()) {
        TEvent event = std::move(queue.front());
        queue.pop_front();
        if (IsFrom(event, device)) return event;
      }
      // A timeout ends the wait only if the queue is still empty, so an event that arrived with
      // the timeout is still drained on the next pass. A spurious wake-up before the deadline just
      // loops, and after the deadline the next wait times out at once.
      if (FChanged.wait_until(lock, deadline) == std::cv_status::timeout && queue.empty())
        return std::nullopt;
    }
  }

  // Guards all three queues, which the search thread fills and the command's thread drains.
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TEvent> FFound, FSetups, FSetIDs;
};

uint32_t ParseAddress(const std::string& text, const std::string& what) {
  // `what` only names the value in the error message.
  std::optional<uint32_t> address = IsIPv4Text(text) ? ParseIPv4(text) : std::nullopt;
  if (!address) throw TBadInput("invalid " + what + ": " + text);
  return *address;
}

// The search thread of this command, started with the global --bind (and --log); its listener is cleared
// and the thread stopped when the command ends.
class TSearchSession {
 public:
  explicit TSearchSession(const TCliContext& context) {
    // StartNetwork runs first, so --log is open and --bind already checked before the search
    // thread starts. The bind address is then parsed again into the search config.
    context.StartNetwork();
    const TGlobalOptions& options = context.Options;
    discovery::TSearchConfig config;
    if (!options.Bind.empty()) config.BindAddress = ParseAddress(options.Bind, "bind address");
    FStarted = discovery::StartNodeSearch(config);
    // The listener is attached only if the thread started, which matches the destructor's early
    // return.
    if (FStarted) discovery::NodeSearchThread()->SetListener(&FListener);
  }
  ~TSearchSession() {
    if (!FStarted) return;
    // The listener is detached before the thread stops, so the search thread no longer refers to
    // FListener by the time that member is destroyed.
    discovery::NodeSearchThread()->ClearListener(&FListener);
    discovery::StopNodeSearch();
  }
  TSearchSession(const TSearchSession&) = delete;
  TSearchSession& operator=(const TSearchSession&) = delete;

  bool Started() const { return FStarted; }
  discovery::TIPNodeSearchThread& Thread() { return *discovery::NodeSearchThread(); }
  TCollectingListener& Listener() { return FListener; }

 private:
  TCollectingListener FListener;
  bool FStarted = false;
};

// A search that failed to start is reported as the search-port error on stderr, with the
// device-failed exit code rather than bad input.
int ReportBindFailure() {
  std::cerr << "kvz: " << discovery::kBindSearchPortError << '\n';
  return ecDeviceFailed;
}

// A request the network refused is never answered: say why at once instead of reporting an empty scan
// or waiting out the answer time.
int ReportNotSent(const std::string& request) {
  std::cerr << "kvz: " << request << " could not be sent to " << IPv4ToText(discovery::kDiscoveryGroup)
            << " (no network interface up, or no multicast route)\n";
  return ecDeviceFailed;
}

void PrintFound(const TCliContext& context, const TNetIPNode& node) {
  // The plain line has eight space-separated fields; the JSON object also carries the reply
  // version.
  context.Print(std::to_string(node.FNodeID) + " " + node.FIP + " " + node.FMask + " " + node.FGateway + " " +
                    node.Fmac + " " + node.Fserialno + " " + node.FDevType + " " +
                    (node.FCanmodifyip ? "yes" : "no"),
                TJsonObject()
                    .Add("nodeid", node.FNodeID)
                    .Add("ip", node.FIP)
                    .Add("mask", node.FMask)
                    .Add("gateway", node.FGateway)
                    .Add("mac", node.Fmac)
                    .Add("serial", node.Fserialno)
                    .Add("devtype", node.FDevType)
                    .Add("canchangeip", node.FCanmodifyip)
                    .Add("replyver", node.FReplyver));
}

int Discover(const TCliContext& context, int seconds) {
  TSearchSession session(context);
  if (!session.Started()) return ReportBindFailure();
  // The deadline is fixed before the search is sent, so --seconds bounds the whole listening time.
  // With 0, the loop ends as soon as the queue is empty.
  TClock::time_point deadline = TClock::now() + std::chrono::seconds(seconds);
  session.Thread().ClearSearchResult();
  if (!session.Thread().BigSearch()) return ReportNotSent("the search");
  while (std::optional<TNetIPNode> node = session.Listener().NextFound(deadline)) PrintFound(context, *node);
  return ecSuccess;
}

// Serial number and device type travel in fixed-width fields: a longer text would reach another device.
void CheckIdentity(const TNetIPNode& node) {
  // The sizes are measured after conversion to the code page, because that byte count is what
  // fills the fixed field.
  if (ToCodePage(node.Fserialno).size() > discovery::kSerialWidth)
    throw TBadInput("serial number longer than 12 characters: " + node.Fserialno);
  if (ToCodePage(node.FDevType).size() > discovery::kDevTypeWidth)
    throw TBadInput("device type longer than 18 characters: " + node.FDevType);
}

// 12 hexadecimal digits; colons or dashes between the bytes are accepted and dropped.
std::string ParseMac(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c != ':' && c != '-') digits += c;
  }
  // HexToBytes only validates the digits; the text itself is returned uppercased. For example,
  // "aa:bb-cc:dd:ee:ff" becomes "AABBCCDDEEFF".
  if (digits.size() != 12 || !HexToBytes(digits)) throw TBadInput("invalid MAC address: " + text);
  return UpperCase(digits);
}

struct TSetIPOptions {
  TNetIPNode Node;
  std::string Mac;
  int NodeID = 0;
};

int SetIP(const TCliContext& context, TSetIPOptions options) {
  TNetIPNode& node = options.Node;
  // Each address is rewritten in dotted-decimal form in this order. The first invalid one throws,
  // naming its option, before the search session starts.
  for (auto [text, what] : {std::pair{&node.FOldIP, "old IP address"},
                            {&node.FIP, "IP address"},
                            {&node.FMask, "subnet mask"},
                            {&node.FGateway, "gateway"}}) {
    *text = IPv4ToText(ParseAddress(*text, what));
  }
  if (!options.Mac.empty()) node.Fmac = ParseMac(options.Mac);
  // --node-id is 0 when not given, and its 0..65535 range check keeps the cast exact.
  node.FNodeID = static_cast<uint16_t>(options.NodeID);
  CheckIdentity(node);

  TSearchSession session(context);
  if (!session.Started()) return ReportBindFailure();
  bool sent = session.Thread().SetupNode(node);
  // A send failure is reported, but the command goes on to print "no answer" and exit with
  // ecDeviceFailed.
  if (!sent) ReportNotSent("the setup request");
  // Any setup answer that matches the serial number and device type within kAnswerWait counts; its
  // content is not examined.
  bool answered = sent && session.Listener().SetupAnswerOf(node, TClock::now() + kAnswerWait).has_value();
  context.Print(answered ? "done" : "no answer", TJsonObject()
                                                     .Add("serial", node.Fserialno)
                                                     .Add("devtype", node.FDevType)
                                                     .Add("state", answered ? "done" : "no answer"));
  return answered ? ecSuccess : ecDeviceFailed;
}

int SetNodeID(const TCliContext& context, const TNetIPNode& node, int newNodeID) {
  CheckIdentity(node);
  TSearchSession session(context);
  if (!session.Started()) return ReportBindFailure();
  // The 1..65535 range check on NEWID keeps the cast to uint16_t exact.
  bool sent = session.Thread().ModifyNodeID(node, static_cast<uint16_t>(newNodeID));
  if (!sent) ReportNotSent("the set-node-ID request");
  std::optional<TCollectingListener::TEvent> answer =
      sent ? session.Listener().SetIDAnswerOf(node, TClock::now() + kAnswerWait) : std::nullopt;
  TJsonObject json = TJsonObject().Add("serial", node.Fserialno).Add("devtype", node.FDevType);
  if (!answer) {
    context.Print("no answer", json.Add("state", "no answer"));
    return ecDeviceFailed;
  }
  // A nonzero Result means the device refused, and its number is printed as the code.
  if (answer->Result != 0) {
    context.Print("refused " + std::to_string(answer->Result),
                  json.Add("state", "refused").Add("code", static_cast<int>(answer->Result)));
    return ecDeviceFailed;
  }
  // The printed node ID is the one the answer carries, not the one requested.
  context.Print("done", json.Add("state", "done").Add("nodeid", answer->Node.FNodeID));
  return ecSuccess;
}

void AddDiscoveryCommands(CLI::App& app, TCliContext& context) {
  // The shared_ptr keeps the option storage alive both for CLI11's binding and for the action
  // lambda, which holds a copy of the pointer. The initial 5 is the default the help text states.
  auto seconds = std::make_shared<int>(5);
  CLI::App* discover = context.AddCommand(app, "discover", "Scan for devices (6 search rounds) and list them",
                                          [&context, seconds] { return Discover(context, *seconds); });
  discover->add_option("--seconds", *seconds, "Seconds to listen for answers (default 5)")
      ->check(CLI::Range(0, 3600));

  auto setIP = std::make_shared<TSetIPOptions>();
  CLI::App* setIPCommand = context.AddCommand(app, "set-ip", "Give a device new IP settings",
                                              [&context, setIP] { return SetIP(context, *setIP); });
  setIPCommand->add_option("--serial", setIP->Node.Fserialno, "Serial number of the device")->required();
  setIPCommand->add_option("--devtype", setIP->Node.FDevType, "Device type of the device")->required();
  setIPCommand->add_option("--old-ip", setIP->Node.FOldIP, "The device's present IP address")->required();
  setIPCommand->add_option("--ip", setIP->Node.FIP, "New IP address")->required();
  setIPCommand->add_option("--mask", setIP->Node.FMask, "New subnet mask")->required();
  setIPCommand->add_option("--gateway", setIP->Node.FGateway, "New gateway")->required();
  setIPCommand->add_option("--mac", setIP->Mac, "MAC address of the device (12 hex digits)");
  setIPCommand->add_option("--node-id", setIP->NodeID, "Node ID of the device")->check(CLI::Range(0, 65535));

  auto device = std::make_shared<TNetIPNode>();
  auto newNodeID = std::make_shared<int>(0);
  CLI::App* setNodeID =
      context.AddCommand(app, "set-node-id", "Give a device a new node ID",
                         [&context, device, newNodeID] { return SetNodeID(context, *device, *newNodeID); });
  setNodeID->add_option("--serial", device->Fserialno, "Serial number of the device")->required();
  setNodeID->add_option("--devtype", device->FDevType, "Device type of the device")->required();
  setNodeID->add_option("NEWID", *newNodeID, "The new node ID")->required()->check(CLI::Range(1, 65535));
}

// Order 30 places the discovery commands after the device family's 20 in the help.
static TRegisterFamily registered(30, AddDiscoveryCommands);

}  // namespace

}  // namespace kvz::cli
