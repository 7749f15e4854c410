/*
 * Turns one simulated device's discovery settings into answers on a background thread. Start opens
 * a listening socket on the group and port, joining the group on the device's address when the
 * group is multicast, and an answer socket bound to the device's own address; Run then polls the
 * listener and sends each answer to the sender's address at AnswerPort. Answer dispatches on the
 * switch code to one handler per request kind. Handlers read and change FSettings under
 * FSettingsLock, so Settings() may be called from other threads while requests arrive.
 */
#include "DiscoveryResponder.h"

#include <string>

#include "discovery/SwitchDatagram.h"

namespace kvz::sim {

using discovery::TNetIPNode;
using discovery::TSwitchCode;

namespace {

// Run checks FStopping once per timeout, so Stop's join waits on about this long.
constexpr int kReceiveTimeoutMs = 20;
constexpr size_t kReceiveBufferSize = 255;

bool IsMulticast(uint32_t address) {
  return (address >> 28) == 0xE;
}

}  // namespace

TDiscoveryResponder::TDiscoveryResponder(TDiscoveryResponderConfig config, TNetIPNode settings)
    : FConfig(config), FSettings(std::move(settings)) {}

TDiscoveryResponder::~TDiscoveryResponder() {
  Stop();
}

bool TDiscoveryResponder::Start() {
  // Every simulated device on the host listens on the group address itself (shared port), so that each
  // receives every request; answers leave from the device's own address.
  bool listening =
      FListenSocket.Open() && FListenSocket.Bind(FConfig.Group, FConfig.Port, true) &&
      FListenSocket.SetReceiveTimeout(kReceiveTimeoutMs) &&
      (!IsMulticast(FConfig.Group) || FListenSocket.JoinMulticastGroup(FConfig.Group, FConfig.Address));
  if (!listening || !FAnswerSocket.Open() || !FAnswerSocket.Bind(FConfig.Address, 0)) return false;
  // Reset so that a responder stopped earlier can be started again.
  FStopping = false;
  FThread = std::thread([this] { Run(); });
  return true;
}

// The order matters: the flag ends Run, the join waits for it, and only then are the sockets
// closed, as Run still uses them until it returns. A second call finds the thread not joinable and
// only closes again; the destructor relies on this.
void TDiscoveryResponder::Stop() {
  FStopping = true;
  if (FThread.joinable()) FThread.join();
  FListenSocket.Close();
  FAnswerSocket.Close();
}

TNetIPNode TDiscoveryResponder::Settings() const {
  std::lock_guard guard(FSettingsLock);
  return FSettings;
}

void TDiscoveryResponder::Run() {
  std::string request;
  uint32_t sender = 0;
  uint16_t senderPort = 0;
  // Timeouts and any other result without data just loop back to the stop check.
  while (!FStopping) {
    if (FListenSocket.ReceiveFrom(request, sender, senderPort, kReceiveBufferSize) !=
        net::TReceiveResult::Data) {
      continue;
    }
    // The answer goes to the sender's address but to the configured AnswerPort; the sender's own
    // port is not used.
    if (std::optional<TBytes> answer = Answer(request))
      FAnswerSocket.SendTo(*answer, sender, FConfig.AnswerPort);
  }
}

// Callable without the sockets; a request whose switch code cannot be read gets no answer.
std::optional<TBytes> TDiscoveryResponder::Answer(std::string_view request) {
  std::optional<uint16_t> code = discovery::SwitchCodeOf(request);
  if (!code) return std::nullopt;
  switch (static_cast<TSwitchCode>(*code)) {
    case TSwitchCode::Search:
      return AnswerSearch(request);
    case TSwitchCode::Setup:
      return AnswerSetup(request);
    case TSwitchCode::SetNodeID:
      return AnswerSetNodeID(request);
    default:
      return std::nullopt;  // answers of other devices, rings: a simulated device has nothing to say
  }
}

std::optional<TBytes> TDiscoveryResponder::AnswerSearch(std::string_view request) {
  std::optional<discovery::TSearchRequest> search = discovery::DecodeSearch(request);
  std::lock_guard guard(FSettingsLock);
  // Node ID 0 in a search addresses every device; any other value only the device holding it.
  if (!search || (search->NodeID != 0 && search->NodeID != FSettings.FNodeID)) return std::nullopt;
  return discovery::BuildSearchAnswer(FSettings);
}

std::optional<TBytes> TDiscoveryResponder::AnswerSetup(std::string_view request) {
  std::optional<TNetIPNode> setup = discovery::DecodeSetup(request);
  std::lock_guard guard(FSettingsLock);
  // A device that refuses IP changes stays silent, so the tool never mistakes a refusal for success.
  if (!setup || setup->Fserialno != FSettings.Fserialno || !FSettings.FCanmodifyip) return std::nullopt;
  // The answer reports the old IP in FOldIP beside the new settings, which are stored at once, so
  // later searches report the new address.
  TNetIPNode answer = FSettings;
  answer.FOldIP = FSettings.FIP;
  answer.FIP = FSettings.FIP = setup->FIP;
  answer.FMask = FSettings.FMask = setup->FMask;
  answer.FGateway = FSettings.FGateway = setup->FGateway;
  return discovery::BuildSetup(answer, TSwitchCode::SetupAnswer);
}

std::optional<TBytes> TDiscoveryResponder::AnswerSetNodeID(std::string_view request) {
  std::optional<discovery::TSetNodeIDRequest> setNodeID = discovery::DecodeSetNodeID(request);
  std::lock_guard guard(FSettingsLock);
  if (!setNodeID || setNodeID->Serialno != FSettings.Fserialno) return std::nullopt;
  // A nonzero result leaves the node ID as it was but is still answered, so the requester sees the
  // refusal code.
  if (FConfig.SetNodeIDResult == 0) FSettings.FNodeID = setNodeID->NewNodeID;
  return discovery::BuildSetNodeIDAnswer(FSettings, FConfig.SetNodeIDResult);
}

}  // namespace kvz::sim
