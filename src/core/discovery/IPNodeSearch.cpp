#include "IPNodeSearch.h"

#include <chrono>
#include <memory>

#include "common/MyUtilityUnit.h"
#include "discovery/LocalIPUnit.h"
#include "discovery/SwitchDatagram.h"
#include "net/LogUnit.h"

namespace kvz::discovery {

namespace {

constexpr int kReceiveTimeoutMs = 10;
constexpr size_t kReceiveBufferSize = 255;
constexpr int kSearchRounds = 6;
constexpr auto kRoundPause = std::chrono::milliseconds(50);

// The same device seen again: same node ID, serial number, device type, IP and MAC. The IP is the one the
// answer reports, so a device whose reported IP differs from the address it sends from is still listed once.
bool SameDevice(const TNetIPNode& a, const TNetIPNode& b) {
  return a.FNodeID == b.FNodeID && a.Fserialno == b.Fserialno && a.FDevType == b.FDevType && a.FIP == b.FIP &&
         a.Fmac == b.Fmac;
}

std::vector<uint32_t> SearchAddressesFor(const TSearchConfig& config) {
  if (!config.SearchAddresses.empty()) return config.SearchAddresses;
  if (config.BindAddress) return {*config.BindAddress};
  return GetLocalIPList();
}

// With a bind address, requests leave from that address and through its interface.
void OpenSendSocket(net::TUdpSocket& socket, const TSearchConfig& config) {
  socket.Open();
  if (!config.BindAddress) return;
  socket.Bind(*config.BindAddress, 0);
  socket.SetMulticastInterface(*config.BindAddress);
}

}  // namespace

TIPNodeSearchThread::TIPNodeSearchThread(TSearchConfig config)
    : FConfig(std::move(config)), FSelfIPList(SearchAddressesFor(FConfig)) {
  OpenSendSocket(FSendSock, FConfig);
  OpenSendSocket(FSendSock2, FConfig);
  FLisnSock.Open();
}

TIPNodeSearchThread::~TIPNodeSearchThread() {
  Stop();
}

bool TIPNodeSearchThread::Open() {
  return FLisnSock.Bind(FConfig.BindAddress.value_or(net::kAnyAddress), FConfig.LocalPort) &&
         FLisnSock.SetReceiveTimeout(kReceiveTimeoutMs);
}

void TIPNodeSearchThread::Close() {
  FLisnSock.Close();
}

void TIPNodeSearchThread::Start() {
  if (FThread.joinable()) return;
  FTerminated = false;
  FRunning.store(true, std::memory_order_release);
  FThread = std::thread([this] { Execute(); });
}

void TIPNodeSearchThread::Stop() {
  FTerminated = true;
  if (FThread.joinable()) FThread.join();
}

void TIPNodeSearchThread::Execute() {
  std::string datagram;
  uint32_t sender = 0;
  uint16_t senderPort = 0;
  // The 10 ms receive time-out paces the loop and lets it notice Stop. There is no pause after a
  // datagram: hundreds of devices answer each round, and the socket buffer must not overflow.
  while (!FTerminated) {
    net::TReceiveResult result = FLisnSock.ReceiveFrom(datagram, sender, senderPort, kReceiveBufferSize);
    if (result == net::TReceiveResult::Data && !datagram.empty()) Dispatch(datagram, sender);
  }
  FRunning.store(false, std::memory_order_release);
}

bool TIPNodeSearchThread::SendRequest(net::TUdpSocket& socket, std::string_view datagram) {
  net::WriteLog("UDP S:" + IPv4ToText(FConfig.Group) + " " + BytesToHex(datagram));
  if (socket.SendTo(datagram, FConfig.Group, FConfig.RemotePort)) return true;
  net::WriteLog("UDP S failed: " + socket.LastErrorText());
  return false;
}

bool TIPNodeSearchThread::BigSearch() {
  bool anySent = false;
  for (int round = 0; round < kSearchRounds; ++round) {
    for (uint32_t address : FSelfIPList) {
      // Each search leaves through the interface whose address it carries, so that devices on every
      // network the computer is on hear it, not only those behind the default multicast route.
      if (!FConfig.BindAddress) FSendSock.SetMulticastInterface(address);
      anySent |= SendRequest(FSendSock, BuildSearch(IPv4ToText(address), FSearchNodeID));
    }
    std::this_thread::sleep_for(kRoundPause);
  }
  return anySent;
}

bool TIPNodeSearchThread::SmallSearch(const TNetIPNode& node) {
  return SendRequest(FSendSock2, BuildSearch("", node.FNodeID));
}

bool TIPNodeSearchThread::SetupNode(const TNetIPNode& node) {
  return SendRequest(FSendSock2, BuildSetup(node));
}

bool TIPNodeSearchThread::ModifyNodeID(const TNetIPNode& node, uint16_t newNodeID) {
  return SendRequest(FSendSock2, BuildSetNodeID(node, newNodeID, SecondsSince1970(TDateTime::Now())));
}

bool TIPNodeSearchThread::DevRing(const TNetIPNode& node) {
  return SendRequest(FSendSock2, BuildRing(node));
}

void TIPNodeSearchThread::ClearSearchResult() {
  std::lock_guard guard(FFindLock);
  FFindNodes.clear();
}

std::vector<TNetIPNode> TIPNodeSearchThread::FoundNodes() const {
  std::lock_guard guard(FFindLock);
  return FFindNodes;
}

void TIPNodeSearchThread::SetListener(TIPNodeSearchListener* listener) {
  std::lock_guard guard(FListenerLock);
  FListener = listener;
}

void TIPNodeSearchThread::ClearListener(TIPNodeSearchListener* listener) {
  std::lock_guard guard(FListenerLock);
  if (FListener == listener) FListener = nullptr;
}

void TIPNodeSearchThread::Dispatch(std::string_view datagram, uint32_t sender) {
  net::WriteLog("UDP R:" + IPv4ToText(sender) + " " + BytesToHex(datagram));
  std::optional<uint16_t> code = SwitchCodeOf(datagram);
  if (!code) return;
  switch (static_cast<TSwitchCode>(*code)) {
    case TSwitchCode::SearchAnswer:
      OnSearchAnswer(datagram);
      break;
    case TSwitchCode::SetupAnswer:
      OnSetupAnswer(datagram);
      break;
    case TSwitchCode::SetNodeIDAnswer:
      OnSetNodeIDAnswer(datagram, sender);
      break;
    default:
      break;  // requests (ours or another tool's) and device notices: nothing to act on
  }
}

bool TIPNodeSearchThread::AddFoundNode(const TNetIPNode& node) {
  std::lock_guard guard(FFindLock);
  for (const TNetIPNode& found : FFindNodes) {
    if (SameDevice(found, node)) return false;
  }
  FFindNodes.push_back(node);
  return true;
}

void TIPNodeSearchThread::OnSearchAnswer(std::string_view datagram) {
  std::optional<TNetIPNode> node = DecodeSearchAnswer(datagram);
  if (!node) return;
  std::lock_guard guard(FListenerLock);
  if (FListener == nullptr || !AddFoundNode(*node)) return;
  FListener->OnIPNodeFind(*node);
}

void TIPNodeSearchThread::OnSetupAnswer(std::string_view datagram) {
  std::optional<TNetIPNode> node = DecodeSetup(datagram);
  if (!node) return;
  std::lock_guard guard(FListenerLock);
  if (FListener != nullptr) FListener->OnIPNodeSetup(std::move(*node));
}

void TIPNodeSearchThread::OnSetNodeIDAnswer(std::string_view datagram, uint32_t sender) {
  std::optional<TSetNodeIDAnswer> answer = DecodeSetNodeIDAnswer(datagram);
  if (!answer) return;
  answer->Node.FIP = answer->Node.FOldIP = IPv4ToText(sender);
  std::lock_guard guard(FListenerLock);
  if (FListener != nullptr) FListener->OnIPNodeSetID(std::move(answer->Node), answer->Result);
}

namespace {
std::unique_ptr<TIPNodeSearchThread> gSearchThread;
}  // namespace

bool StartNodeSearch(const TSearchConfig& config) {
  if (gSearchThread) return true;
  auto thread = std::make_unique<TIPNodeSearchThread>(config);
  if (!thread->Open()) return false;
  thread->Start();
  gSearchThread = std::move(thread);
  return true;
}

void StopNodeSearch() {
  if (!gSearchThread) return;
  gSearchThread->Stop();
  gSearchThread->Close();
  gSearchThread.reset();
}

TIPNodeSearchThread* NodeSearchThread() {
  return gSearchThread.get();
}

}  // namespace kvz::discovery
