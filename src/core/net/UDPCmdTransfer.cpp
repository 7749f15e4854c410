#include "UDPCmdTransfer.h"

#include <algorithm>
#include <span>

#include "net/LogUnit.h"

namespace kvz::net {

namespace {

constexpr uint32_t kIdleWaitMs = 500;  // the longest wait of the receiving thread with nothing due
constexpr size_t kQueueHardCapFactor = 4;

void LogDatagram(const char* direction, const std::string& ip, std::string_view bytes) {
  // Building the hexadecimal text costs more than the exchange itself; skip it while logging is off.
  if (IsLogOpen()) WriteLog(direction + ip + " " + BytesToHex(bytes));
}

std::string ErrorCode10(int error) {
  return BytesToHex(IntToBytes(static_cast<uint32_t>(error), 5));
}

bool SameWaiter(const TReplyWait& waiter, uint16_t cmdID, uint32_t address) {
  return waiter.FCmd->FCmdID == cmdID && waiter.FAddress == address;
}

// A reply answers a waiter when ID, code, sub code (+0x80) and sender match.
bool IsReplyFor(const TReplyWait& waiter, const TUDPCmd& reply, uint32_t from) {
  const TUDPCmd& cmd = *waiter.FCmd;
  return cmd.FCmdID == reply.FCmdID && cmd.FCmdCode == reply.FCmdCode &&
         static_cast<uint8_t>(cmd.FSubCode + kReplySubCodeFlag) == reply.FSubCode && waiter.FAddress == from;
}

template <class List, class Pred>
auto FindIf(List& list, Pred pred) {
  return std::find_if(list.begin(), list.end(), [&](const auto& waiter) { return pred(*waiter); });
}

// The first waiter of this command ID that `pred` accepts, or end().
template <class Pred>
TWaiterIndex::iterator FindWaiter(TWaiterIndex& index, uint16_t cmdID, Pred pred) {
  auto [first, last] = index.equal_range(cmdID);
  for (auto it = first; it != last; ++it)
    if (pred(*it->second)) return it;
  return index.end();
}

// Removes this waiter if the index holds it; a waiter another thread already removed is left alone.
void EraseWaiter(TWaiterIndex& index, const TReplyWait* waiter) {
  auto found = FindWaiter(index, waiter->FCmd->FCmdID, [&](const TReplyWait& w) { return &w == waiter; });
  if (found != index.end()) index.erase(found);
}

// The tick `span` ms after `tick`; a span below 0 ends at once.
uint32_t TickAfter(uint32_t tick, int span) {
  return tick + static_cast<uint32_t>(std::max(span, 0));
}

// The end of the wait for the acknowledgement of a transmission at `tick`: FReplyTimeOut, and one tick more,
// as the tick of the transmission was truncated to the millisecond.
uint32_t AckDeadline(uint32_t tick, const TUDPCmd& cmd) {
  return TickAfter(tick, cmd.FReplyTimeOut) + 1;
}

// Whether the clock reads `deadline` or later.
bool Reached(uint32_t now, uint32_t deadline) {
  return static_cast<int32_t>(now - deadline) >= 0;
}

uint16_t CodeKey(uint8_t code, uint8_t subCode) {
  return static_cast<uint16_t>(code << 8 | subCode);
}

}  // namespace

// ---- receiving thread ----

TReceivingThread::TReceivingThread(uint32_t bindAddress, uint16_t bindPort, TUDPCmdTransfer& transfer)
    : FBindAddress(bindAddress), FBindPort(bindPort), FTransfer(transfer) {}

bool TReceivingThread::Open(int bufferBytes) {
  // Bound before the thread starts, so the first command can be sent at once.
  if (!FReceiverSck.Open() || !FReceiverSck.Bind(FBindAddress, FBindPort) || !FReceiverSck.SetNonBlocking() ||
      !FPoller.IsOpen() || !FPoller.Add(FReceiverSck, 0)) {
    FReceiverSck.Close();
    return false;
  }
  // Hundreds of devices answering one batch at once overflow a small buffer, and every dropped
  // acknowledgement costs a retry; the system may grant less, which the log then shows.
  FReceiverSck.SetReceiveBufferSize(bufferBytes);
  WriteLog("UDP receive buffer of port " + std::to_string(BoundPort()) + ": " +
           std::to_string(ReceiveBufferBytes()) + " bytes (asked " + std::to_string(bufferBytes) + ")");
  return true;
}

void TReceivingThread::Run() {
  FRunning = true;
  FThread = std::thread([this] { ReceiveLoop(); });
}

thread_local const TReceivingThread* TReceivingThread::tTurnHolder = nullptr;

// Holding the turn: this thread receives and runs the due work until the turn ends.
class TReceivingThread::TTurn {
 public:
  TTurn(TReceivingThread& thread, std::unique_lock<std::mutex>& lock) : FHeld(lock.owns_lock()) {
    if (FHeld) tTurnHolder = &thread;
  }
  ~TTurn() {
    if (FHeld) tTurnHolder = nullptr;
  }
  explicit operator bool() const { return FHeld; }

 private:
  bool FHeld;
};

void TReceivingThread::Stop() {
  if (!FThread.joinable()) return;
  FTerminated = true;
  FPoller.Interrupt();
  FThread.join();
  // A caller that leads may have taken the first interrupt: this one ends its wait, and the socket closes
  // once it has given the turn back.
  FPoller.Interrupt();
  std::lock_guard turn(FTurn);
  FReceiverSck.Close();
}

void TReceivingThread::ReceiveLoop() {
  std::vector<size_t> ready;
  while (!FTerminated) {
    int wait;
    {
      std::unique_lock lock(FTurn);
      TTurn turn(*this, lock);
      if (FTerminated) break;
      // The socket is drained after every wait, readable or not: the wait only tells when to look.
      ReceiveAll();
      wait = FTransfer.RunDue();
    }
    FPoller.Wait(wait, ready);
  }
  FRunning = false;
}

void TReceivingThread::Lead(const std::function<void()>& start, const std::function<bool()>& ended) {
  std::unique_lock lock(FTurn, std::defer_lock);
  if (!OnThread()) lock.try_lock();
  TTurn turn(*this, lock);
  if (!turn || FTerminated) return start();
  // The receiving thread would wake for every datagram of this thread's only to wait for its turn.
  FPoller.Watch(FReceiverSck, 0, false);
  start();
  bool interrupted = false;
  while (!FTerminated && !ended()) {
    const int wait = FTransfer.RunDue();
    if (ended()) break;
    interrupted |= FPoller.WaitFor(FReceiverSck, wait) == TSocketPoller::TWaitEnd::Interrupted;
    // One batch at a time: under load, more may always be waiting, and this thread's own exchange may
    // have ended meanwhile.
    ReceiveBatch();
  }
  FPoller.Watch(FReceiverSck, 0, true);
  // The receiving thread may sleep past work given meanwhile, or have lost an interrupt to this thread.
  if (interrupted || FTerminated || FTransfer.HasWork()) FPoller.Interrupt();
}

void TReceivingThread::ReceiveAll() {
  while (ReceiveBatch()) {
  }
}

bool TReceivingThread::ReceiveBatch() {
  const int count = FReceiverSck.ReceiveWaiting(FBatch, kMaxReceivedPacketSize);
  // An error caused by an ICMP message is logged and the port keeps receiving.
  if (count < 0) {
    WriteLog("Receive Error" + ErrorCode10(FReceiverSck.LastError()));
    return false;
  }
  for (const TDatagram& datagram : std::span(FBatch).first(static_cast<size_t>(count))) {
    if (FTerminated) return false;
    if (datagram.Result == TReceiveResult::Data)
      FTransfer.ProcessRecvData(datagram.Data, datagram.From);
    else
      WriteLog("UDP R:" + IPv4ToText(datagram.From) + " datagram longer than 255 bytes dropped");
  }
  return static_cast<size_t>(count) == FBatch.size();
}

// ---- engine ----

TUDPCmdTransfer::TUDPCmdTransfer(uint16_t localPort, uint32_t bindAddress, TClock& clock)
    : FLocalPort(localPort), FRemotePort(localPort), FBindAddress(bindAddress), FClock(clock) {
  ParseManager();  // made before the thread that reads it, so it outlives the thread
}

TUDPCmdTransfer::~TUDPCmdTransfer() {
  Stop();
}

bool TUDPCmdTransfer::Start() {
  Stop();
  FCmdRecThread = std::make_unique<TReceivingThread>(FBindAddress, FLocalPort, *this);
  if (!FCmdRecThread->Open(FReceiveBufferRequest) || !OpenSendSocket()) return false;
  // Port 0 asks the system for a free port; acknowledgements then go to the same number. Set before the
  // receiving thread starts, which reads it.
  if (FLocalPort == 0) FLocalPort = FRemotePort = FCmdRecThread->BoundPort();
  {
    std::lock_guard guard(FWaitLock);
    FAccepting = true;
  }
  FCmdRecThread->Run();
  return true;
}

void TUDPCmdTransfer::Stop() {
  if (!FCmdRecThread) return;
  {
    std::lock_guard guard(FWaitLock);
    FAccepting = false;
  }
  FCmdRecThread->Stop();
  StopExchanges();
}

void TUDPCmdTransfer::StopExchanges() {
  // Nothing waits for ever on a stopped engine: open exchanges fail, and the timed tasks run now, so that a
  // chain of exchanges meets the stopped engine and ends.
  for (;;) {
    TEndedList ended;
    {
      std::lock_guard guard(FWaitLock);
      while (!FActive.empty()) EndExchange(*FActive.back(), false, ended);
    }
    Tell(ended);
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard guard(FTaskLock);
      for (; !FTasks.empty(); FTasks.pop()) tasks.push_back(FTasks.top().Task);
    }
    if (ended.empty() && tasks.empty()) return;
    for (auto& task : tasks) task();
  }
}

bool TUDPCmdTransfer::OpenSendSocket() {
  // With a bind address, datagrams must leave from it: devices answer to the sender's address.
  if (!FSendSock.Open()) return false;
  if (FBindAddress != kAnyAddress && !FSendSock.Bind(FBindAddress, 0)) {
    FSendSock.Close();
    return false;
  }
  return true;
}

bool TUDPCmdTransfer::SendDatagram(std::string_view packet, uint32_t address, const std::string& ip,
                                   uint16_t destPort) {
  if (!FSendSock.SendTo(packet, address, destPort)) return false;
  LogDatagram("UDP S:", ip, packet);
  return true;
}

TReplyWait& TUDPCmdTransfer::TakeWaiter(TUDPCmd& cmd, const std::string& ip, uint32_t address) {
  if (FIdleWaiters.empty())
    FIdleWaiters.push_back(FWaiters.emplace_back(std::make_unique<TReplyWait>()).get());
  TReplyWait& waiter = *FIdleWaiters.back();
  FIdleWaiters.pop_back();
  waiter.FCmd = &cmd;
  waiter.FIP = ip;
  waiter.FAddress = address;
  waiter.FAcked = false;
  waiter.FActiveIndex = FActive.size();
  FActive.push_back(&waiter);
  FWaitList.emplace(cmd.FCmdID, &waiter);
  if (cmd.FWantReturn) FReturnList.emplace(cmd.FCmdID, &waiter);
  return waiter;
}

void TUDPCmdTransfer::EndExchange(TReplyWait& waiter, bool result, TEndedList& ended) {
  EraseWaiter(FWaitList, &waiter);
  EraseWaiter(FReturnList, &waiter);
  TReplyWait* last = FActive.back();
  last->FActiveIndex = waiter.FActiveIndex;
  FActive[waiter.FActiveIndex] = last;
  FActive.pop_back();
  ended.push_back({std::move(waiter.FDone), result});
  waiter.FDone = nullptr;
  ++waiter.FUse;
  FIdleWaiters.push_back(&waiter);
}

void TUDPCmdTransfer::SetDeadline(TReplyWait& waiter, uint32_t deadline) {
  waiter.FDeadline = deadline;
  if (!Reached(deadline, FNextExpiry)) FNextExpiry = deadline;
}

void TUDPCmdTransfer::Tell(TEndedList& ended) {
  for (TEnded& end : ended) end.Done(end.Result);
}

void TUDPCmdTransfer::Transmit(TReplyWait& waiter, uint64_t use, TEndedList& ended) {
  std::unique_lock lock(FWaitLock);
  while (waiter.FUse == use) {
    if (waiter.FAttemptsLeft == 0) return EndExchange(waiter, false, ended);
    --waiter.FAttemptsLeft;
    // The datagram is copied, as another thread may end the exchange and reuse the waiter meanwhile.
    const TBytes packet = waiter.FPacket;
    const uint32_t address = waiter.FAddress;
    const std::string ip = waiter.FIP;
    const uint16_t port = waiter.FDestPort;
    // The wait for the acknowledgement starts with the transmission.
    SetDeadline(waiter, AckDeadline(FClock.Tick(), *waiter.FCmd));
    lock.unlock();
    if (SendDatagram(packet, address, ip, port)) return;
    WriteLog("Socket Error" + ErrorCode10(FSendSock.LastError()));
    lock.lock();
  }
}

void TUDPCmdTransfer::SendCmdAsync(uint8_t transCode, TUDPCmd& cmd, uint16_t destPort,
                                   const std::string& destText, TExchangeDone done) {
  std::optional<uint32_t> address = ParseIPv4(destText);
  if (!address) return done(false);
  // Waiters are matched with the sender address the receiving thread reports, plain dotted decimal; a
  // destination written otherwise ("192.168.1.020") would never match its own device's answers.
  const std::string ip = IPv4ToText(*address);
  TBytes packet = PackCmdPacket(transCode, cmd, ip);
  TReplyWait* waiter = nullptr;
  uint64_t use = 0;
  {
    std::unique_lock guard(FWaitLock);
    if (!FAccepting) {
      guard.unlock();  // `done` may start another exchange
      return done(false);
    }
    waiter = &TakeWaiter(cmd, ip, *address);
    waiter->FPacket = std::move(packet);
    waiter->FDestPort = destPort;
    waiter->FAttemptsLeft = FSendAttempts;
    waiter->FDeadline = AckDeadline(FClock.Tick(), cmd);
    waiter->FDone = std::move(done);
    use = waiter->FUse;
  }
  TEndedList ended;
  Transmit(*waiter, use, ended);
  Tell(ended);
  // A wait that ends sooner than the receiving thread's current one must be seen in time.
  if (!FCmdRecThread->OnThread()) FCmdRecThread->Wake();
}

bool TUDPCmdTransfer::SendCmd(uint8_t transCode, TUDPCmd& cmd, uint16_t destPort,
                              const std::string& destText) {
  return Await<bool>(
      [&](TExchangeDone done) { SendCmdAsync(transCode, cmd, destPort, destText, std::move(done)); });
}

bool TUDPCmdTransfer::TLaterTask::operator()(const TTimedTask& a, const TTimedTask& b) const {
  const int32_t apart = static_cast<int32_t>(a.Due - b.Due);
  return apart != 0 ? apart > 0 : a.Order > b.Order;
}

void TUDPCmdTransfer::RunAfter(int ms, std::function<void()> task) {
  bool accepting;
  {
    std::lock_guard guard(FWaitLock);
    accepting = FAccepting;
  }
  if (!accepting) return task();
  {
    std::lock_guard guard(FTaskLock);
    // At least `ms`: one tick more for a wait, as the current tick was truncated to the millisecond.
    FTasks.push({TickAfter(FClock.Tick(), ms) + (ms > 0 ? 1 : 0), FTaskCount++, std::move(task)});
  }
  if (!FCmdRecThread->OnThread()) FCmdRecThread->Wake();
}

bool TUDPCmdTransfer::HasWork() {
  {
    std::lock_guard guard(FWaitLock);
    if (!FActive.empty()) return true;
  }
  std::lock_guard guard(FTaskLock);
  return !FTasks.empty();
}

int TUDPCmdTransfer::RunDue() {
  RunDueTasks(FClock.Tick());
  ExpireExchanges(FClock.Tick());
  const uint32_t now = FClock.Tick();
  return static_cast<int>(FClock.RealWait(TicksToNextDue(now, kIdleWaitMs)).count());
}

void TUDPCmdTransfer::RunDueTasks(uint32_t now) {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard guard(FTaskLock);
    for (; !FTasks.empty() && Reached(now, FTasks.top().Due); FTasks.pop()) due.push_back(FTasks.top().Task);
  }
  for (auto& task : due) task();
}

void TUDPCmdTransfer::ExpireExchanges(uint32_t now) {
  std::vector<std::pair<TReplyWait*, uint64_t>> retransmit;
  TEndedList ended;
  {
    std::lock_guard guard(FWaitLock);
    if (!Reached(now, FNextExpiry)) return;
    FNextExpiry = now + kIdleWaitMs;
    // Walked backwards: ending an exchange moves the last active waiter into its place.
    for (size_t i = FActive.size(); i-- > 0;) {
      TReplyWait& waiter = *FActive[i];
      if (!Reached(now, waiter.FDeadline)) {
        if (!Reached(waiter.FDeadline, FNextExpiry)) FNextExpiry = waiter.FDeadline;
        continue;
      }
      // An acknowledged command waited for its reply in vain; an unacknowledged one goes again while
      // transmissions are left.
      if (waiter.FAcked || waiter.FAttemptsLeft == 0)
        EndExchange(waiter, false, ended);
      else
        retransmit.emplace_back(&waiter, waiter.FUse);
    }
  }
  for (auto [waiter, use] : retransmit) Transmit(*waiter, use, ended);
  Tell(ended);
}

uint32_t TUDPCmdTransfer::TicksToNextDue(uint32_t now, uint32_t limit) {
  auto until = [now](uint32_t tick) { return static_cast<uint32_t>(std::max<int32_t>(tick - now, 0)); };
  uint32_t ticks = limit;
  {
    std::lock_guard guard(FWaitLock);
    if (!FActive.empty()) ticks = std::min(ticks, until(FNextExpiry));
  }
  std::lock_guard guard(FTaskLock);
  if (!FTasks.empty()) ticks = std::min(ticks, until(FTasks.top().Due));
  return ticks;
}

bool TUDPCmdTransfer::SynSendCmd(uint8_t transCode, TUDPCmd& cmd, uint16_t destPort,
                                 const std::string& destText) {
  std::optional<uint32_t> address = ParseIPv4(destText);
  if (!address) return false;
  auto waiter = std::make_unique<TReplyWait>();
  waiter->FCmd = &cmd;
  waiter->FIP = IPv4ToText(*address);
  waiter->FAddress = *address;
  waiter->FSendTick = FClock.Tick();
  const std::string destIP = waiter->FIP;
  const TBytes packet = PackCmdPacket(transCode, cmd, destIP);
  {
    std::lock_guard guard(FWaitLock);
    FSynWaitList.push_back(std::move(waiter));
  }
  const bool sent = SendDatagram(packet, *address, destIP, destPort);
  if (!sent) EraseSynWaiter(cmd);
  return sent;
}

void TUDPCmdTransfer::EraseSynWaiter(const TUDPCmd& cmd) {
  // Another thread (an error acknowledgement, ClearSynCmd) may have removed the waiter meanwhile.
  std::lock_guard guard(FWaitLock);
  auto found = FindIf(FSynWaitList, [&](const TReplyWait& w) { return w.FCmd == &cmd; });
  if (found != FSynWaitList.end()) FSynWaitList.erase(found);
}

int TUDPCmdTransfer::CheckSynCmdReturn(TUDPCmd& cmd) {
  std::lock_guard guard(FWaitLock);
  auto ofCmd = [&](const TReplyWait& w) { return w.FCmd == &cmd; };
  if (auto waiting = FindIf(FSynWaitList, ofCmd); waiting != FSynWaitList.end()) {
    if (TickElapsed((*waiting)->FSendTick, FClock.Tick()) <=
        static_cast<uint32_t>(std::max(cmd.FReplyTimeOut, 0)))
      return ssPending;
    FSynWaitList.erase(waiting);
    return ssNoAck;
  }
  if (auto acked = FindIf(FSynSendedList, ofCmd); acked != FSynSendedList.end()) {
    if (TickElapsed((*acked)->FSendTick, FClock.Tick()) <= static_cast<uint32_t>(std::max(cmd.FTimeOut, 0)))
      return ssAcked;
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
  auto indexed = [&](const TWaiterIndex& index) {
    return std::any_of(index.begin(), index.end(), [&](const auto& entry) { return ofIP(*entry.second); });
  };
  std::lock_guard guard(FWaitLock);
  return indexed(FWaitList) || indexed(FReturnList) || FindIf(FSynWaitList, ofIP) != FSynWaitList.end() ||
         FindIf(FSynSendedList, ofIP) != FSynSendedList.end();
}

bool TUDPCmdTransfer::Send(const std::string& ip, std::string_view bytes, uint16_t destPort) {
  std::optional<uint32_t> address = ParseIPv4(ip);
  return address && SendDatagram(bytes, *address, ip, destPort);
}

void TUDPCmdTransfer::ProcessRecvData(std::string_view bytes, uint32_t from) {
  const std::string fromIP = IPv4ToText(from);
  LogDatagram("UDP R:", fromIP, bytes);
  if (bytes.size() < 8) return;
  if (!CheckCmdPacket(bytes)) {
    if (bytes.size() >= 12) SendErrorAck(TByteReader(bytes).U16(10), fromIP, from);
    return;
  }
  TEndedList ended;
  // Transport replies, half of all datagrams, are handled from the header alone.
  const TByteReader header(bytes);
  if (header.U8(9) == kTransportSubCode && header.U8(8) == kAckCode) {
    DoAck(header.U16(10), from, ended);
  } else if (header.U8(9) == kTransportSubCode && header.U8(8) == kErrorAckCode) {
    DoErrorAck(header.U16(10), from, ended);
  } else {
    std::unique_ptr<TUDPCmd> cmd = ParseCmdPacket(bytes);
    cmd->FFromIP = fromIP;
    cmd->BuildReturnParse();
    SendAck(*cmd, from);
    if (!MatchReturnCmd(cmd, from, ended)) QueueCmd(std::move(cmd));
  }
  Tell(ended);
}

void TUDPCmdTransfer::DoAck(uint16_t cmdID, uint32_t from, TEndedList& ended) {
  auto same = [&](const TReplyWait& w) { return SameWaiter(w, cmdID, from); };
  std::lock_guard guard(FWaitLock);
  if (auto found = FindWaiter(FWaitList, cmdID, same); found != FWaitList.end()) {
    TReplyWait& waiter = *found->second;
    FWaitList.erase(found);
    waiter.FCmd->FSendSucc = true;
    if (!waiter.FCmd->FWantReturn) return EndExchange(waiter, true, ended);
    // Delivered: no more transmissions, and the reply may take FTimeOut (one tick more, as the tick of the
    // acknowledgement was truncated to the millisecond).
    waiter.FAcked = true;
    SetDeadline(waiter, TickAfter(FClock.Tick(), waiter.FCmd->FTimeOut + 1));
    return;
  }
  if (auto waiter = FindIf(FSynWaitList, same); waiter != FSynWaitList.end()) {
    (*waiter)->FCmd->FSendSucc = true;
    FSynSendedList.splice(FSynSendedList.end(), FSynWaitList, waiter);
  }
}

void TUDPCmdTransfer::DoErrorAck(uint16_t cmdID, uint32_t from, TEndedList& ended) {
  auto same = [&](const TReplyWait& w) { return SameWaiter(w, cmdID, from); };
  std::lock_guard guard(FWaitLock);
  for (TWaiterIndex* index : {&FWaitList, &FReturnList}) {
    if (auto waiter = FindWaiter(*index, cmdID, same); waiter != index->end()) {
      // The device refused: the exchange ends without a reply, a failure only for a command that was
      // already acknowledged and waits for its reply.
      const TUDPCmd& cmd = *waiter->second->FCmd;
      return EndExchange(*waiter->second, !(cmd.FWantReturn && cmd.FSendSucc), ended);
    }
  }
  if (auto waiter = FindIf(FSynWaitList, same); waiter != FSynWaitList.end()) {
    FSynRetList.push_back((*waiter)->FCmd);
    FSynWaitList.erase(waiter);
  }
}

bool TUDPCmdTransfer::MatchReturnCmd(std::unique_ptr<TUDPCmd>& reply, uint32_t from, TEndedList& ended) {
  auto answered = [&](const TReplyWait& w) { return IsReplyFor(w, *reply, from); };
  auto complete = [&](TUDPCmd& cmd) {
    cmd.FReturnCmd = std::move(reply);
    cmd.FSendSucc = true;
    cmd.FExecSucc = true;
  };
  std::lock_guard guard(FWaitLock);
  if (auto waiter = FindWaiter(FReturnList, reply->FCmdID, answered); waiter != FReturnList.end()) {
    TReplyWait& found = *waiter->second;
    complete(*found.FCmd);
    EndExchange(found, true, ended);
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

void TUDPCmdTransfer::SendAck(const TUDPCmd& cmd, uint32_t to) {
  SendDatagram(PackTransportReply(kAckCode, cmd.FTransCode, cmd.FCmdID, cmd.FFromIP), to, cmd.FFromIP,
               FRemotePort);
}

void TUDPCmdTransfer::SendErrorAck(uint16_t cmdID, const std::string& ip, uint32_t to) {
  SendDatagram(PackTransportReply(kErrorAckCode, kErrorAckTransCode, cmdID, ip), to, ip, FRemotePort);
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
  StopAll();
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

void TUDPCmdTransferManager::StopAll() {
  std::lock_guard guard(FLock);
  for (auto& transfer : FTransfers) transfer->Stop();
}

TUDPCmdTransferManager& TransferManager() {
  static TUDPCmdTransferManager manager;
  return manager;
}

bool CanBindPort(uint32_t address, uint16_t port) {
  return CanBindUdpPort(address, port);
}

}  // namespace kvz::net
