#include "CommandService.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <random>
#include <thread>
#include <unordered_set>

#include "common/MyUtilityUnit.h"
#include "net/UDPCmd.h"
#include "net/UdpSocket.h"

namespace kvz::sim {

namespace {

constexpr int kIdleWaitMs = 250;     // how often an idle endpoint looks at its stop request
constexpr int kNoticeRetryMs = 500;  // a notice is sent again until acknowledged, like the tool does
constexpr int kNoticeAttempts = 3;
constexpr size_t kRememberedRequests = 256;
// A retransmission comes within 1.5 s (3 x 500 ms); a request remembered longer would be taken for the
// repeat of a new one that happens to reuse its command ID.
constexpr uint32_t kRememberMs = 3000;
constexpr uint8_t kDeviceTransCode = 0xF1;
constexpr size_t kMaxDatagram = 65535;  // download blocks are longer than what the tool receives
constexpr size_t kOwnThreadEndpoints = 64;

uint16_t CodeOf(const net::TUDPCmd& cmd) {
  return static_cast<uint16_t>(cmd.FCmdCode << 8 | cmd.FSubCode);
}

}  // namespace

class TCommandEndpoint {
 public:
  TCommandEndpoint(std::shared_ptr<TSimDevice> device, uint16_t port, TClock& clock)
      : FDevice(std::move(device)), FPort(port), FClock(clock), FRandom(FDevice->Config().Seed + port) {
    FFaultCounts.resize(FDevice->Config().Faults.size());
  }
  // A socket that shares its thread with others does not block; one with a thread of its own does.
  bool Open(bool shared, std::string& error) {
    std::optional<uint32_t> address = ParseIPv4(FDevice->Config().IP);
    if (!address || !FSocket.Open() || !FSocket.Bind(*address, FPort) ||
        (shared && !FSocket.SetNonBlocking())) {
      error = "cannot bind " + FDevice->Config().IP + ":" + std::to_string(FPort) + ": " +
              FSocket.LastErrorText();
      return false;
    }
    return true;
  }
  const net::TUdpSocket& Socket() const { return FSocket; }

  // Handles every datagram waiting on the socket.
  void ReceiveAll() {
    for (;;) {
      const int count = FSocket.ReceiveWaiting(FBatch, kMaxDatagram);
      for (int i = 0; i < count; ++i)
        if (FBatch[i].Result == net::TReceiveResult::Data && !Lost()) Handle(FBatch[i].Data, FBatch[i].From);
      if (count < static_cast<int>(FBatch.size())) return;
    }
  }

  // Waits up to `ms` for one datagram and handles it (a socket with a thread of its own).
  void ReceiveWithin(int ms) {
    // Set only when it changes: a system call per datagram would show in every exchange.
    if (ms != FWaitMs) FSocket.SetReceiveTimeout(FWaitMs = ms);
    uint32_t from = 0;
    uint16_t fromPort = 0;
    if (FSocket.ReceiveFrom(FData, from, fromPort, kMaxDatagram) == net::TReceiveResult::Data && !Lost())
      Handle(FData, from);
  }
  // Ends a blocked receive at once.
  void Interrupt() { FSocket.Shutdown(); }

  // How long until the next delayed datagram is due (at most `limit`).
  int WaitMs(uint32_t now, int limit) const {
    int wait = limit;
    for (const TPending& pending : FPending)
      wait = std::min<int>(wait, std::max<int32_t>(static_cast<int32_t>(pending.Due - now), 1));
    return wait;
  }

  // Sends the delayed datagrams that are due.
  void SendDue() {
    if (FPending.empty()) return;
    const uint32_t now = FClock.Tick();
    std::vector<TPending> kept;
    for (TPending& pending : FPending) {
      if (static_cast<int32_t>(pending.Due - now) > 0) {
        kept.push_back(std::move(pending));
        continue;
      }
      SendTo(pending.Packet, pending.To);
      if (--pending.AttemptsLeft > 0) {
        pending.Due = now + kNoticeRetryMs;
        kept.push_back(std::move(pending));
      }
    }
    FPending = std::move(kept);
  }

 private:
  // An outgoing datagram due at a tick; a notice is sent again until acknowledged.
  struct TPending {
    uint32_t Due;
    TBytes Packet;
    uint32_t To;
    int AttemptsLeft = 1;
    std::optional<uint16_t> NoticeID;
  };
  // What a request was answered with, to answer a retransmission alike without acting twice. A
  // retransmission is the same datagram: a request with the same ID but other bytes is a new one.
  struct TAnswered {
    uint32_t From;
    uint16_t CmdID;
    uint16_t Code;
    size_t RequestHash;
    uint32_t At;
    std::vector<TBytes> Packets;
  };

  bool Lost() {
    int loss = FDevice->Config().LossPercent;
    return loss > 0 && std::uniform_int_distribution<int>(0, 99)(FRandom) < loss;
  }

  // The first fault of this kind that applies to the request code.
  const TSimFault* Fault(TSimFault::TKind kind, uint16_t code) const {
    for (const TSimFault& fault : FDevice->Config().Faults)
      if (fault.Kind == kind && fault.Applies(code)) return &fault;
    return nullptr;
  }

  // Counting faults act on the first Value occurrences only.
  bool Counted(TSimFault::TKind kind, uint16_t code) {
    const auto& faults = FDevice->Config().Faults;
    for (size_t i = 0; i < faults.size(); ++i) {
      if (faults[i].Kind != kind || !faults[i].Applies(code)) continue;
      if (FFaultCounts[i] < faults[i].Value) {
        ++FFaultCounts[i];
        return true;
      }
    }
    return false;
  }

  // A mute fault lets its first Value requests through and loses every later one.
  bool Muted(uint16_t code) {
    const auto& faults = FDevice->Config().Faults;
    for (size_t i = 0; i < faults.size(); ++i) {
      if (faults[i].Kind != TSimFault::fkMuteAfter || !faults[i].Applies(code)) continue;
      if (FFaultCounts[i] >= faults[i].Value) return true;
      ++FFaultCounts[i];
    }
    return false;
  }

  void SendTo(const TBytes& packet, uint32_t to) {
    if (!Lost()) FSocket.SendTo(packet, to, FPort);
  }

  void Handle(std::string_view bytes, uint32_t from) {
    const std::string fromIP = IPv4ToText(from);
    std::unique_ptr<net::TUDPCmd> cmd = net::ParseCmdPacket(bytes);
    if (!cmd) {
      if (bytes.size() >= 12)
        SendTo(net::PackTransportReply(net::kErrorAckCode, net::kErrorAckTransCode,
                                       net::TByteReader(bytes).U16(10), fromIP),
               from);
      return;
    }
    if (net::IsTransportReply(*cmd)) {
      if (cmd->FCmdCode == net::kAckCode) Acknowledged(cmd->FCmdID, from);
      return;
    }
    const uint16_t code = CodeOf(*cmd);
    FDevice->NoteReceived(code, cmd->FCmdID);
    if (Counted(TSimFault::fkDropIn, code) || Fault(TSimFault::fkNoAck, code) || Muted(code)) return;
    if (Fault(TSimFault::fkErrorAck, code)) {
      SendTo(net::PackTransportReply(net::kErrorAckCode, net::kErrorAckTransCode, cmd->FCmdID, fromIP), from);
      return;
    }
    const size_t requestHash = std::hash<std::string_view>()(bytes);
    if (Replay(from, cmd->FCmdID, code, requestHash)) return;
    Answer(*cmd, from, fromIP, requestHash);
  }

  bool Replay(uint32_t from, uint16_t cmdID, uint16_t code, size_t requestHash) {
    const uint32_t now = FClock.Tick();
    while (!FAnswered.empty() && TickElapsed(FAnswered.front().At, now) > kRememberMs) ForgetOldest();
    // Nearly every request is new: its command ID alone tells so, without a walk through the remembered.
    if (!FAnsweredIDs.contains(cmdID)) return false;
    auto same = [&](const TAnswered& a) {
      return a.From == from && a.CmdID == cmdID && a.Code == code && a.RequestHash == requestHash;
    };
    auto found = std::find_if(FAnswered.begin(), FAnswered.end(), same);
    if (found == FAnswered.end()) return false;
    for (const TBytes& packet : found->Packets) SendTo(packet, from);
    return true;
  }

  void Answer(const net::TUDPCmd& cmd, uint32_t from, const std::string& fromIP, size_t requestHash) {
    const uint16_t code = CodeOf(cmd);
    TBytes ack = net::PackTransportReply(net::kAckCode, cmd.FTransCode, cmd.FCmdID, fromIP);
    TAnswered answered{from, cmd.FCmdID, code, requestHash, FClock.Tick(), {ack}};
    std::optional<TSimReply> reply;
    if (!Fault(TSimFault::fkAckOnly, code)) {
      const TSimFault* refusal = Fault(TSimFault::fkRefuse, code);
      reply = FDevice->Execute(cmd.FCmdCode, cmd.FSubCode, cmd.FCmdData, FClock.Tick(),
                               refusal ? std::optional(refusal->Value) : std::nullopt);
    }
    TBytes replyPacket;
    if (reply) {
      replyPacket = PackReply(cmd, *reply, fromIP);
      answered.Packets.push_back(replyPacket);
    }

    const bool replyFirst = reply && Fault(TSimFault::fkReplyFirst, code);
    if (replyFirst) SendReply(replyPacket, from, code);
    if (!Counted(TSimFault::fkDropAck, code)) SendTo(ack, from);
    if (reply && !replyFirst) SendReply(replyPacket, from, code);
    if (reply && reply->NoticeAfterMs >= 0) ScheduleNotice(*reply, from, fromIP);

    FAnsweredIDs.insert(answered.CmdID);
    FAnswered.push_back(std::move(answered));
    if (FAnswered.size() > kRememberedRequests) ForgetOldest();
  }

  void ForgetOldest() {
    FAnsweredIDs.erase(FAnsweredIDs.find(FAnswered.front().CmdID));
    FAnswered.pop_front();
  }

  TBytes PackReply(const net::TUDPCmd& request, const TSimReply& reply, const std::string& toIP) const {
    const uint16_t code = CodeOf(request);
    net::TUDPCmd answer;
    answer.FCmdCode = reply.Code;
    answer.FSubCode = reply.SubCode;
    // A reply of another class: the sub code of the next reply in the table.
    if (Fault(TSimFault::fkWrongClass, code)) ++answer.FSubCode;
    answer.FCmdID = request.FCmdID;
    answer.FCmdData = reply.Data;
    TBytes packet = net::PackCmdPacket(kDeviceTransCode, answer, toIP);
    if (Fault(TSimFault::fkBadChecksum, code)) packet.back() = static_cast<char>(packet.back() ^ 0x5A);
    return packet;
  }

  void SendReply(const TBytes& packet, uint32_t to, uint16_t code) {
    if (Counted(TSimFault::fkDropReply, code)) return;
    const int copies = Fault(TSimFault::fkDuplicate, code) ? 2 : 1;
    if (const TSimFault* delay = Fault(TSimFault::fkDelay, code)) {
      for (int i = 0; i < copies; ++i)
        FPending.push_back(
            {FClock.Tick() + static_cast<uint32_t>(delay->Value), packet, to, 1, std::nullopt});
      return;
    }
    for (int i = 0; i < copies; ++i) SendTo(packet, to);
  }

  void ScheduleNotice(const TSimReply& reply, uint32_t to, const std::string& toIP) {
    net::TUDPCmd notice;
    notice.FCmdCode = 0x30;
    notice.FSubCode = 0x13;
    notice.FCmdID = ++FNoticeID;
    notice.FCmdData = reply.NoticeData;
    FPending.push_back({FClock.Tick() + static_cast<uint32_t>(reply.NoticeAfterMs),
                        net::PackCmdPacket(kDeviceTransCode, notice, toIP), to, kNoticeAttempts,
                        notice.FCmdID});
  }

  void Acknowledged(uint16_t cmdID, uint32_t from) {
    std::erase_if(FPending, [&](const TPending& p) { return p.NoticeID == cmdID && p.To == from; });
  }

  std::shared_ptr<TSimDevice> FDevice;
  uint16_t FPort;
  TClock& FClock;
  net::TUdpSocket FSocket;
  std::string FData;
  // A shared endpoint takes what waits on its socket a few datagrams per system call.
  std::vector<net::TDatagram> FBatch = std::vector<net::TDatagram>(4);
  std::mt19937 FRandom;
  std::vector<int> FFaultCounts;
  std::vector<TPending> FPending;
  std::deque<TAnswered> FAnswered;
  std::unordered_multiset<uint16_t> FAnsweredIDs;  // the command IDs of FAnswered
  uint16_t FNoticeID = 0;
  int FWaitMs = -1;
};

// The thread of one endpoint, or of many: then it sleeps until one of their sockets has datagrams or a
// delayed datagram is due, so that hundreds of devices cost a few threads, and a busy thread takes many
// datagrams per wake-up. A lone endpoint waits in its own receive, which the system wakes sooner.
class TEndpointGroup {
 public:
  TEndpointGroup(TClock& clock, bool shared) : FClock(clock), FShared(shared) {}
  ~TEndpointGroup() { Stop(); }

  bool Add(std::unique_ptr<TCommandEndpoint> endpoint, std::string& error) {
    if (!endpoint->Open(FShared, error)) return false;
    if (FShared && (!FPoller.IsOpen() || !FPoller.Add(endpoint->Socket(), FEndpoints.size()))) {
      error = "cannot watch the simulator's sockets";
      return false;
    }
    FEndpoints.push_back(std::move(endpoint));
    return true;
  }
  void Start() {
    FThread = std::thread([this] { Run(); });
  }
  void Stop() {
    if (!FThread.joinable()) return;
    FStop = true;
    FPoller.Interrupt();
    for (auto& endpoint : FEndpoints) endpoint->Interrupt();
    FThread.join();
  }

 private:
  void Run() {
    std::vector<size_t> ready;
    while (!FStop) {
      if (FShared) {
        FPoller.Wait(WaitMs(), ready);
        for (size_t key : ready) FEndpoints[key]->ReceiveAll();
      } else {
        for (auto& endpoint : FEndpoints) endpoint->ReceiveWithin(WaitMs());
      }
      if (FStop) break;
      for (auto& endpoint : FEndpoints) endpoint->SendDue();
    }
  }

  int WaitMs() const {
    const uint32_t now = FClock.Tick();
    int wait = kIdleWaitMs;
    for (const auto& endpoint : FEndpoints) wait = endpoint->WaitMs(now, wait);
    return wait;
  }

  TClock& FClock;
  const bool FShared;
  net::TSocketPoller FPoller;
  std::vector<std::unique_ptr<TCommandEndpoint>> FEndpoints;
  std::thread FThread;
  std::atomic<bool> FStop{false};
};

TCommandService::TCommandService(std::vector<uint16_t> ports, TClock& clock)
    : FPorts(std::move(ports)), FClock(clock) {}

TCommandService::~TCommandService() {
  Stop();
}

bool TCommandService::Start(const std::vector<std::shared_ptr<TSimDevice>>& devices, std::string& error) {
  Stop();
  // A few endpoints get a thread each, answering soonest; many share one thread per processor.
  const size_t endpoints = devices.size() * FPorts.size();
  const bool shared = endpoints > kOwnThreadEndpoints;
  const size_t groups = shared ? std::max(1u, std::thread::hardware_concurrency()) : endpoints;
  for (size_t g = 0; g < groups; ++g) FGroups.push_back(std::make_unique<TEndpointGroup>(FClock, shared));
  size_t next = 0;
  for (const auto& device : devices) {
    for (uint16_t port : FPorts) {
      if (!FGroups[next++ % groups]->Add(std::make_unique<TCommandEndpoint>(device, port, FClock), error)) {
        Stop();
        return false;
      }
    }
  }
  for (auto& group : FGroups) group->Start();
  return true;
}

void TCommandService::Stop() {
  FGroups.clear();
}

}  // namespace kvz::sim
