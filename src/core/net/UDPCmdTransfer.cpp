#include "UDPCmdTransfer.h"

#include <algorithm>
#include <chrono>

#include "net/LogUnit.h"

namespace kvz::net {

namespace {

constexpr int kReceivePollMs = 500;  // how often the receiving thread looks at its stop request
constexpr int kReceiveBufferBytes = 4 * 1024 * 1024;
constexpr size_t kQueueHardCapFactor = 4;

void LogDatagram(const char* direction, const std::string& ip, std::string_view bytes) {
  // Building the hexadecimal text costs more than the exchange itself; skip it while logging is off.
  if (IsLogOpen()) WriteLog(direction + ip + " " + BytesToHex(bytes));
}

std::string ErrorCode10(int error) {
  return BytesToHex(IntToBytes(static_cast<uint32_t>(error), 5));
}

bool WaitFor(std::counting_semaphore<10>& semaphore, int milliseconds) {
  return semaphore.try_acquire_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
}

bool SameWaiter(const TReplyWait& waiter, uint16_t cmdID, const std::string& ip) {
  return waiter.FCmd->FCmdID == cmdID && waiter.FIP == ip;
}

// A reply answers a waiter when ID, code, sub code (+0x80) and sender match.
bool IsReplyFor(const TReplyWait& waiter, const TUDPCmd& reply) {
  const TUDPCmd& cmd = *waiter.FCmd;
  return cmd.FCmdID == reply.FCmdID && cmd.FCmdCode == reply.FCmdCode &&
         static_cast<uint8_t>(cmd.FSubCode + kReplySubCodeFlag) == reply.FSubCode &&
         waiter.FIP == reply.FFromIP;
}

template <class List, class Pred>
auto FindIf(List& list, Pred pred) {
  return std::find_if(list.begin(), list.end(), [&](const auto& waiter) { return pred(*waiter); });
}

uint16_t CodeKey(uint8_t code, uint8_t subCode) {
  return static_cast<uint16_t>(code << 8 | subCode);
}

}  // namespace

// ---- receiving thread ----

TReceivingThread::TReceivingThread(uint32_t bindAddress, uint16_t bindPort, TUDPCmdTransfer& transfer)
    : FBindAddress(bindAddress), FBindPort(bindPort), FTransfer(transfer) {}

bool TReceivingThread::Start() {
  // Bound before the thread starts, so the first command can be sent at once.
  if (!FReceiverSck.Open() || !FReceiverSck.Bind(FBindAddress, FBindPort) ||
      !FReceiverSck.SetReceiveTimeout(kReceivePollMs)) {
    FReceiverSck.Close();
    return false;
  }
  // Hundreds of devices answering one batch at once overflow the default buffer, and every dropped
  // acknowledgement costs a retry or a device; a failure here only leaves the default size.
  FReceiverSck.SetReceiveBufferSize(kReceiveBufferBytes);
  FRunning = true;
  FThread = std::thread([this] { ReceiveLoop(); });
  return true;
}

void TReceivingThread::Stop() {
  if (!FThread.joinable()) return;
  FTerminated = true;
  FReceiverSck.Shutdown();  // ends a blocked receive at once
  FThread.join();
  FReceiverSck.Close();
}

void TReceivingThread::ReceiveLoop() {
  std::string data;
  while (!FTerminated) {
    uint32_t from = 0;
    uint16_t fromPort = 0;
    TReceiveResult result = FReceiverSck.ReceiveFrom(data, from, fromPort, kMaxReceivedPacketSize);
    if (FTerminated) break;
    // Only Stop ends the loop: an oversized datagram or an error caused by an ICMP message is logged and
    // the port keeps receiving.
    switch (result) {
      case TReceiveResult::Data:
        FTransfer.ProcessRecvData(data, IPv4ToText(from));
        break;
      case TReceiveResult::TooLong:
        WriteLog("UDP R:" + IPv4ToText(from) + " datagram longer than 255 bytes dropped");
        break;
      case TReceiveResult::Error:
        WriteLog("Receive Error" + ErrorCode10(FReceiverSck.LastError()));
        break;
      case TReceiveResult::Timeout:
        break;
    }
  }
  FRunning = false;
}

// ---- engine ----

TUDPCmdTransfer::TUDPCmdTransfer(uint16_t localPort, uint32_t bindAddress)
    : FLocalPort(localPort), FRemotePort(localPort), FBindAddress(bindAddress) {
  ParseManager();  // made before the thread that reads it, so it outlives the thread
}

TUDPCmdTransfer::~TUDPCmdTransfer() {
  Stop();
}

bool TUDPCmdTransfer::Start() {
  Stop();
  FCmdRecThread = std::make_unique<TReceivingThread>(FBindAddress, FLocalPort, *this);
  if (!FCmdRecThread->Start()) return false;
  // Port 0 asks the system for a free port; acknowledgements then go to the same number.
  if (FLocalPort == 0) FLocalPort = FRemotePort = FCmdRecThread->BoundPort();
  return true;
}

void TUDPCmdTransfer::Stop() {
  if (FCmdRecThread) FCmdRecThread->Stop();
}

bool TUDPCmdTransfer::OpenSendSocket(TUdpSocket& socket) const {
  // With a bind address, datagrams must leave from it: devices answer to the sender's address.
  if (!socket.Open()) return false;
  if (FBindAddress != kAnyAddress && !socket.Bind(FBindAddress, 0)) {
    socket.Close();
    return false;
  }
  return true;
}

void TUDPCmdTransfer::RemoveWaiter(const TReplyWait* waiter) {
  std::lock_guard guard(FWaitLock);
  FWaitList.remove(const_cast<TReplyWait*>(waiter));
  FReturnList.remove(const_cast<TReplyWait*>(waiter));
}

bool TUDPCmdTransfer::SendCmd(uint8_t transCode, TUDPCmd& cmd, uint16_t destPort,
                              const std::string& destText) {
  std::optional<uint32_t> address = ParseIPv4(destText);
  if (!address) return false;
  // Waiters are matched with the sender address the receiving thread reports, plain dotted decimal; a
  // destination written otherwise ("192.168.1.020") would never match its own device's answers.
  const std::string destIP = IPv4ToText(*address);
  TBytes packet = PackCmdPacket(transCode, cmd, destIP);
  TReplyWait waiter{std::make_unique<std::counting_semaphore<10>>(0), &cmd, 0, destIP};
  {
    std::lock_guard guard(FWaitLock);
    FWaitList.push_back(&waiter);
    if (cmd.FWantReturn) FReturnList.push_back(&waiter);
  }

  TUdpSocket socket;
  bool result = false;
  for (int attempt = 0; attempt < FSendAttempts && !result; ++attempt) {
    if (!socket.IsOpen() && !OpenSendSocket(socket)) continue;
    if (!socket.SendTo(packet, *address, destPort)) {
      WriteLog("Socket Error" + ErrorCode10(socket.LastError()));
      socket.Close();
      continue;
    }
    LogDatagram("UDP S:", destIP, packet);
    result = WaitFor(*waiter.FWaitObj, cmd.FReplyTimeOut);
  }

  if (result && cmd.FWantReturn) {
    bool ackedWithoutReply;
    {
      std::lock_guard guard(FWaitLock);
      ackedWithoutReply = cmd.FSendSucc && !cmd.FReturnCmd;
    }
    if (ackedWithoutReply) {
      result = WaitFor(*waiter.FWaitObj, cmd.FTimeOut);
      std::lock_guard guard(FWaitLock);
      result = result && cmd.FExecSucc;
    }
  }
  RemoveWaiter(&waiter);
  return result;
}

bool TUDPCmdTransfer::SynSendCmd(uint8_t transCode, TUDPCmd& cmd, uint16_t destPort,
                                 const std::string& destText) {
  std::optional<uint32_t> address = ParseIPv4(destText);
  if (!address) return false;
  const std::string destIP = IPv4ToText(*address);
  TBytes packet = PackCmdPacket(transCode, cmd, destIP);
  auto waiter = std::make_unique<TReplyWait>();
  waiter->FCmd = &cmd;
  waiter->FIP = destIP;
  waiter->FSendTick = GetTick();
  {
    std::lock_guard guard(FWaitLock);
    FSynWaitList.push_back(std::move(waiter));
  }
  TUdpSocket socket;
  bool sent = OpenSendSocket(socket) && socket.SendTo(packet, *address, destPort);
  if (sent) {
    LogDatagram("UDP S:", destIP, packet);
  } else {
    std::lock_guard guard(FWaitLock);
    FSynWaitList.erase(FindIf(FSynWaitList, [&](const TReplyWait& w) { return w.FCmd == &cmd; }));
  }
  return sent;
}

int TUDPCmdTransfer::CheckSynCmdReturn(TUDPCmd& cmd) {
  std::lock_guard guard(FWaitLock);
  auto ofCmd = [&](const TReplyWait& w) { return w.FCmd == &cmd; };
  if (auto waiting = FindIf(FSynWaitList, ofCmd); waiting != FSynWaitList.end()) {
    if (TickElapsed((*waiting)->FSendTick) <= static_cast<uint32_t>(std::max(cmd.FReplyTimeOut, 0)))
      return ssPending;
    FSynWaitList.erase(waiting);
    return ssNoAck;
  }
  if (auto acked = FindIf(FSynSendedList, ofCmd); acked != FSynSendedList.end()) {
    if (TickElapsed((*acked)->FSendTick) <= static_cast<uint32_t>(std::max(cmd.FTimeOut, 0))) return ssAcked;
    FSynSendedList.erase(acked);
    return ssNoReply;
  }
  if (auto ready = std::find(FSynRetList.begin(), FSynRetList.end(), &cmd); ready != FSynRetList.end()) {
    FSynRetList.erase(ready);
    return ssReady;
  }
  return ssAcked;
}

void TUDPCmdTransfer::ClearSynCmd(const std::vector<const TUDPCmd*>& cmds) {
  auto listed = [&](const TUDPCmd* cmd) { return std::find(cmds.begin(), cmds.end(), cmd) != cmds.end(); };
  std::lock_guard guard(FWaitLock);
  FSynWaitList.remove_if([&](const auto& w) { return listed(w->FCmd); });
  FSynSendedList.remove_if([&](const auto& w) { return listed(w->FCmd); });
  FSynRetList.remove_if(listed);
}

std::unique_ptr<TUDPCmd> TUDPCmdTransfer::PickCmd() {
  std::lock_guard guard(FLock);
  if (FCmdList.empty()) return nullptr;
  std::unique_ptr<TUDPCmd> cmd = std::move(FCmdList.front());
  FCmdList.pop_front();
  return cmd;
}

bool TUDPCmdTransfer::CheckIPBusy(const std::string& text) {
  std::optional<uint32_t> address = ParseIPv4(text);
  const std::string ip = address ? IPv4ToText(*address) : text;
  auto ofIP = [&](const TReplyWait& w) { return w.FIP == ip; };
  std::lock_guard guard(FWaitLock);
  return FindIf(FWaitList, ofIP) != FWaitList.end() || FindIf(FReturnList, ofIP) != FReturnList.end() ||
         FindIf(FSynWaitList, ofIP) != FSynWaitList.end() ||
         FindIf(FSynSendedList, ofIP) != FSynSendedList.end();
}

bool TUDPCmdTransfer::Send(const std::string& ip, std::string_view bytes, uint16_t destPort) {
  std::optional<uint32_t> address = ParseIPv4(ip);
  TUdpSocket socket;
  if (!address || !OpenSendSocket(socket) || !socket.SendTo(bytes, *address, destPort)) return false;
  LogDatagram("UDP S:", ip, bytes);
  return true;
}

void TUDPCmdTransfer::ProcessRecvData(std::string_view bytes, const std::string& fromIP) {
  LogDatagram("UDP R:", fromIP, bytes);
  if (bytes.size() < 8) return;
  std::unique_ptr<TUDPCmd> cmd = ParseCmdPacket(bytes);
  if (!cmd) {
    if (bytes.size() >= 12) SendErrorAck(TByteReader(bytes).U16(10), fromIP);
    return;
  }
  cmd->FFromIP = fromIP;
  if (cmd->FSubCode == kTransportSubCode && cmd->FCmdCode == kAckCode) return DoAck(*cmd);
  if (cmd->FSubCode == kTransportSubCode && cmd->FCmdCode == kErrorAckCode) return DoErrorAck(*cmd);
  cmd->BuildReturnParse();
  SendAck(*cmd);
  if (!MatchReturnCmd(cmd)) QueueCmd(std::move(cmd));
}

void TUDPCmdTransfer::DoAck(const TUDPCmd& ack) {
  auto same = [&](const TReplyWait& w) { return SameWaiter(w, ack.FCmdID, ack.FFromIP); };
  std::lock_guard guard(FWaitLock);
  if (auto waiter = FindIf(FWaitList, same); waiter != FWaitList.end()) {
    (*waiter)->FCmd->FSendSucc = true;
    (*waiter)->FWaitObj->release();
    FWaitList.erase(waiter);
    return;
  }
  if (auto waiter = FindIf(FSynWaitList, same); waiter != FSynWaitList.end()) {
    (*waiter)->FCmd->FSendSucc = true;
    FSynSendedList.splice(FSynSendedList.end(), FSynWaitList, waiter);
  }
}

void TUDPCmdTransfer::DoErrorAck(const TUDPCmd& errorAck) {
  auto same = [&](const TReplyWait& w) { return SameWaiter(w, errorAck.FCmdID, errorAck.FFromIP); };
  std::lock_guard guard(FWaitLock);
  if (auto waiter = FindIf(FWaitList, same); waiter != FWaitList.end()) {
    TReplyWait* found = *waiter;
    FWaitList.erase(waiter);
    FReturnList.remove(found);
    found->FWaitObj->release();
    return;
  }
  if (auto waiter = FindIf(FReturnList, same); waiter != FReturnList.end()) {
    TReplyWait* found = *waiter;
    FReturnList.erase(waiter);
    found->FWaitObj->release();
    return;
  }
  if (auto waiter = FindIf(FSynWaitList, same); waiter != FSynWaitList.end()) {
    FSynRetList.push_back((*waiter)->FCmd);
    FSynWaitList.erase(waiter);
  }
}

bool TUDPCmdTransfer::MatchReturnCmd(std::unique_ptr<TUDPCmd>& reply) {
  auto answered = [&](const TReplyWait& w) { return IsReplyFor(w, *reply); };
  auto complete = [&](TUDPCmd& cmd) {
    cmd.FReturnCmd = std::move(reply);
    cmd.FSendSucc = true;
    cmd.FExecSucc = true;
  };
  std::lock_guard guard(FWaitLock);
  if (auto waiter = FindIf(FReturnList, answered); waiter != FReturnList.end()) {
    TReplyWait* found = *waiter;
    FReturnList.erase(waiter);
    FWaitList.remove(found);
    complete(*found->FCmd);
    found->FWaitObj->release();
    return true;
  }
  // A reply proves delivery, so it also completes a command whose acknowledgement is late or lost.
  for (auto* list : {&FSynSendedList, &FSynWaitList}) {
    if (auto waiter = FindIf(*list, answered); waiter != list->end()) {
      TUDPCmd* cmd = (*waiter)->FCmd;
      list->erase(waiter);
      complete(*cmd);
      FSynRetList.push_back(cmd);
      return true;
    }
  }
  return false;
}

void TUDPCmdTransfer::SendTransportReply(const TBytes& packet, const std::string& ip) {
  std::optional<uint32_t> address = ParseIPv4(ip);
  if (!address) return;
  if (!FReplySock.IsOpen() && !OpenSendSocket(FReplySock)) return;
  if (!FReplySock.SendTo(packet, *address, FRemotePort)) {
    FReplySock.Close();  // made anew at the next use
    return;
  }
  LogDatagram("UDP S:", ip, packet);
}

void TUDPCmdTransfer::SendAck(const TUDPCmd& cmd) {
  SendTransportReply(PackTransportReply(kAckCode, cmd.FTransCode, cmd.FCmdID, cmd.FFromIP), cmd.FFromIP);
}

void TUDPCmdTransfer::SendErrorAck(uint16_t cmdID, const std::string& ip) {
  SendTransportReply(PackTransportReply(kErrorAckCode, kErrorAckTransCode, cmdID, ip), ip);
}

void TUDPCmdTransfer::KeepQueuedCmd(uint8_t code, uint8_t subCode) {
  std::lock_guard guard(FLock);
  FKeptCodes.insert(CodeKey(code, subCode));
}

void TUDPCmdTransfer::SetMaxQueuedCmds(size_t count) {
  std::lock_guard guard(FLock);
  FMaxQueuedCmds = std::max<size_t>(count, 1);
}

bool TUDPCmdTransfer::IsKeptCmd(const TUDPCmd& cmd) const {
  return FKeptCodes.count(CodeKey(cmd.FCmdCode, cmd.FSubCode)) != 0;
}

void TUDPCmdTransfer::QueueCmd(std::unique_ptr<TUDPCmd> cmd) {
  std::unique_ptr<TUDPCmd> dropped;
  {
    std::lock_guard guard(FLock);
    FCmdList.push_back(std::move(cmd));
    // Only some clients drain the queue; without a bound it would grow for as long as the program runs.
    // Kept commands go only when the queue holds nothing else and has reached its hard cap.
    if (FCmdList.size() > FMaxQueuedCmds) {
      auto oldest =
          std::find_if(FCmdList.begin(), FCmdList.end(), [&](const auto& c) { return !IsKeptCmd(*c); });
      if (oldest == FCmdList.end() && FCmdList.size() > FMaxQueuedCmds * kQueueHardCapFactor)
        oldest = FCmdList.begin();
      if (oldest != FCmdList.end()) {
        dropped = std::move(*oldest);
        FCmdList.erase(oldest);
      }
    }
  }
  if (dropped)
    WriteLog("Queue full, dropped " + dropped->FFromIP + " " +
             BytesToHex(IntToBytes(CodeKey(dropped->FCmdCode, dropped->FSubCode), 2) +
                        IntToBytes(dropped->FCmdID, 2)));
}

// ---- manager ----

TUDPCmdTransferManager::TUDPCmdTransferManager(uint32_t bindAddress) : FBindAddress(bindAddress) {
  ParseManager();
}

TUDPCmdTransferManager::~TUDPCmdTransferManager() {
  for (auto& transfer : FTransfers) transfer->Stop();
}

TUDPCmdTransfer* TUDPCmdTransferManager::GetTransfer(uint16_t bindPort) {
  std::lock_guard guard(FLock);
  for (auto& transfer : FTransfers)
    if (transfer->LocalPort() == bindPort) return transfer.get();
  if (!CanBindPort(FBindAddress, bindPort)) return nullptr;
  auto transfer = std::make_unique<TUDPCmdTransfer>(bindPort, FBindAddress);
  if (!transfer->Start()) return nullptr;
  FTransfers.push_back(std::move(transfer));
  return FTransfers.back().get();
}

void TUDPCmdTransferManager::SetBindAddress(uint32_t address) {
  std::lock_guard guard(FLock);
  FBindAddress = address;
}

uint32_t TUDPCmdTransferManager::BindAddress() const {
  std::lock_guard guard(FLock);
  return FBindAddress;
}

TUDPCmdTransferManager& TransferManager() {
  static TUDPCmdTransferManager manager;
  return manager;
}

bool CanBindPort(uint32_t address, uint16_t port) {
  return CanBindUdpPort(address, port);
}

}  // namespace kvz::net
