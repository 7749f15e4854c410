#pragma once

// The transfer engine: one receiving thread on one local UDP port that acknowledges every command it
// receives and matches acknowledgements and replies to the commands waiting for them; sends with retries
// that report on the receiving thread (SendCmdAsync) or block (SendCmd, whose caller receives for the engine
// itself while the receiving thread has nothing to do), timed tasks on that thread, and
// single sends polled by the caller (SynSendCmd); a queue of commands nobody waited
// for (PickCmd). One engine per local port, kept by the transfer manager until the program ends.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <queue>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/Await.h"
#include "common/Clock.h"
#include "net/UDPCmd.h"
#include "net/UdpSocket.h"

namespace kvz::net {

inline constexpr uint16_t kUtilityPort = 25000;  // online check, reboot, factory reset
inline constexpr uint16_t kFilePort = 25008;     // properties and file transfers

// The values CheckSynCmdReturn gives.
enum TSynState : int {
  ssPending = 0,  // sent, acknowledgement not yet due
  ssAcked = 1,    // acknowledged, reply not yet due (also: a command the engine does not hold)
  ssReady = 2,    // outcome ready: FReturnCmd holds the reply, or is empty after an error acknowledgement
  ssNoAck = 3,    // no acknowledgement within the command's FReplyTimeOut
  ssNoReply = 4,  // acknowledged, but no reply within the command's FTimeOut
};

inline constexpr int kDefaultReceiveBufferBytes = 4 * 1024 * 1024;

// What an exchange sent with SendCmdAsync reports when it ends: SendCmd's result.
using TExchangeDone = std::function<void(bool)>;

// The waiter of one sent command.
struct TReplyWait {
  TUDPCmd* FCmd = nullptr;  // not owned
  uint32_t FSendTick = 0;   // SynSendCmd only
  std::string FIP;
  uint32_t FAddress = 0;  // FIP as a number, compared for every datagram
  // SendCmd and SendCmdAsync only, under the engine's FWaitLock: the datagram to send again, the
  // transmissions left, whether the acknowledgement came, the tick the current wait ends at, and what to
  // tell at the end. FUse counts the waiter's uses, so that a thread finds out that the exchange it sent has
  // already ended and the waiter serves another.
  TBytes FPacket;
  uint16_t FDestPort = 0;
  int FAttemptsLeft = 0;
  bool FAcked = false;
  uint32_t FDeadline = 0;
  TExchangeDone FDone;
  uint64_t FUse = 0;
  size_t FActiveIndex = 0;  // its place in the engine's FActive
};

// SendCmd waiters by command ID, so that a datagram finds its waiter without scanning every device's.
using TWaiterIndex = std::unordered_multimap<uint16_t, TReplyWait*>;

class TUDPCmdTransfer;

// Receives on the engine's port and runs the engine's work that is due: every datagram, the time-outs and
// retransmissions of its exchanges, and its timed tasks. One thread at a time has that turn: its own thread,
// or a thread blocked in SendCmd that leads while the own thread waits. "The receiving thread" below means
// whichever has the turn.
class TReceivingThread {
 public:
  TReceivingThread(uint32_t bindAddress, uint16_t bindPort, TUDPCmdTransfer& transfer);
  ~TReceivingThread() { Stop(); }
  // Binds the socket with a receive buffer of about `bufferBytes`; false when the port cannot be bound.
  bool Open(int bufferBytes);
  // Starts receiving on the bound socket.
  void Run();
  void Stop();
  bool Running() const { return FRunning; }
  // True on the thread that receives for the engine now: the receiving thread, or a caller that leads.
  bool OnThread() const { return tTurnHolder == this; }
  // Ends the current wait at once, so that work given from another thread is looked at.
  void Wake() { FPoller.Interrupt(); }
  // For a thread about to block until `ended` says so: when the receiving thread waits, this thread takes
  // its turn, calls `start`, and receives and runs the engine's due work itself until `ended`, which saves
  // handing every answer from one thread to the other. When the receiving thread is busy, or on the
  // receiving thread itself, it only calls `start`.
  void Lead(const std::function<void()>& start, const std::function<bool()>& ended);
  uint16_t BoundPort() const { return FReceiverSck.LocalPort(); }
  // What the system granted of the receive buffer asked for.
  int ReceiveBufferBytes() const { return FReceiverSck.ReceiveBufferSize(); }

 private:
  class TTurn;
  void ReceiveLoop();
  // Handles every datagram waiting on the socket.
  void ReceiveAll();
  // Handles what one system call takes of them; true when more may be waiting.
  bool ReceiveBatch();
  uint32_t FBindAddress;
  uint16_t FBindPort;
  TUDPCmdTransfer& FTransfer;
  TUdpSocket FReceiverSck;
  TSocketPoller FPoller;
  std::vector<TDatagram> FBatch = std::vector<TDatagram>(16);  // taken in one system call
  std::thread FThread;
  std::atomic<bool> FRunning{false};
  std::atomic<bool> FTerminated{false};
  // Held by the thread that receives on the socket and runs the due work: the receiving thread, except
  // while it waits, or a caller that leads.
  std::mutex FTurn;
  static thread_local const TReceivingThread* tTurnHolder;
};

class TUDPCmdTransfer {
 public:
  // `bindAddress` is the one local address to receive and send on (all addresses by default).
  // `clock` times every wait, retry and time-out of the engine.
  explicit TUDPCmdTransfer(uint16_t localPort, uint32_t bindAddress = kAnyAddress,
                           TClock& clock = SystemClock());
  ~TUDPCmdTransfer();
  TUDPCmdTransfer(const TUDPCmdTransfer&) = delete;
  TUDPCmdTransfer& operator=(const TUDPCmdTransfer&) = delete;

  // Starts the receiving thread; false when the port cannot be bound.
  bool Start();
  void Stop();
  bool Running() const { return FCmdRecThread != nullptr && FCmdRecThread->Running(); }
  uint16_t LocalPort() const { return FLocalPort; }

  // `destIP` may be written in any form the IPv4 parser reads; answers are matched by the address it
  // stands for. Blocking send with up to FSendAttempts transmissions. True when the command was acknowledged,
  // or answered when it wants a reply (then Cmd.FReturnCmd holds the reply). The caller keeps `cmd`.
  bool SendCmd(uint8_t transCode, TUDPCmd& cmd, uint16_t destPort, const std::string& destIP);
  // SendCmd without blocking: `done` gets SendCmd's result on the receiving thread, or at once on this
  // thread when the exchange cannot start. The caller keeps `cmd` until then.
  void SendCmdAsync(uint8_t transCode, TUDPCmd& cmd, uint16_t destPort, const std::string& destIP,
                    TExchangeDone done);
  // Runs `task` on the receiving thread once at least `ms` of the engine's clock have passed; on a stopped
  // engine, at once on this thread.
  void RunAfter(int ms, std::function<void()> task);
  // Calls `start` with a callback for a T, such as SendCmdAsync's, and waits until it has been called;
  // meanwhile this thread receives for the engine while the receiving thread has nothing to do.
  template <class T, class Start>
  T Await(Start start) {
    TAwaited<T> outcome;
    auto begin = [&] { start(outcome.Callback()); };
    if (FCmdRecThread)
      FCmdRecThread->Lead(begin, [&] { return outcome.Ready(); });
    else
      begin();
    return outcome.Wait();
  }
  // One transmission; true when it left. The caller polls CheckSynCmdReturn until 2, 3 or 4, or removes
  // the command with ClearSynCmd, before it destroys it.
  bool SynSendCmd(uint8_t transCode, TUDPCmd& cmd, uint16_t destPort, const std::string& destIP);
  int CheckSynCmdReturn(TUDPCmd& cmd);
  // Forgets these commands wherever the engine still holds them.
  void ClearSynCmd(const std::vector<const TUDPCmd*>& cmds);
  // The oldest command that arrived without anyone waiting for it, or none.
  std::unique_ptr<TUDPCmd> PickCmd();
  // True when a command to this address is still waiting for its acknowledgement or reply.
  bool CheckIPBusy(const std::string& ip);
  // Sends a prepared datagram once and logs it; true when it left.
  bool Send(const std::string& ip, std::string_view bytes, uint16_t destPort);

  // Handles one received datagram from `from` (called by the thread that has the receiving turn).
  void ProcessRecvData(std::string_view bytes, uint32_t from);
  // On the receiving thread: runs the timed tasks that are due and ends or retransmits the exchanges
  // whose wait has passed; gives how long the thread may wait for a datagram before it must look again
  // (real milliseconds).
  int RunDue();
  // Whether an exchange or a timed task is open.
  bool HasWork();

  // Unsolicited commands with this code stay queued however long the queue grows (up to a hard cap),
  // because a client collects them later.
  void KeepQueuedCmd(uint8_t code, uint8_t subCode);
  void SetMaxQueuedCmds(size_t count);
  void SetSendAttempts(int attempts) { FSendAttempts = attempts; }
  // The receive buffer to ask for when the engine starts; the size granted is logged.
  void SetReceiveBufferRequest(int bytes) { FReceiveBufferRequest = bytes; }
  int ReceiveBufferBytes() const { return FCmdRecThread ? FCmdRecThread->ReceiveBufferBytes() : 0; }

 private:
  bool OpenSendSocket();
  // Sends one datagram from the engine's socket and logs it; true when it left.
  bool SendDatagram(std::string_view packet, uint32_t address, const std::string& ip, uint16_t destPort);
  // An exchange ended: its waiter, and the result its FDone gets once FWaitLock is free.
  struct TEnded {
    TExchangeDone Done;
    bool Result;
  };
  using TEndedList = std::vector<TEnded>;
  // A waiter from the engine's idle ones, entered in the waiter lists; under FWaitLock.
  TReplyWait& TakeWaiter(TUDPCmd& cmd, const std::string& ip, uint32_t address);
  // Takes the waiter out of the lists, keeps it for a later exchange and notes its result; under FWaitLock.
  void EndExchange(TReplyWait& waiter, bool result, TEndedList& ended);
  // Sends the waiter's datagram as its next transmission, as often as sending fails while transmissions
  // are left; ends the exchange when none are. `use` is the waiter's FUse when the caller last held the lock.
  void Transmit(TReplyWait& waiter, uint64_t use, TEndedList& ended);
  // Sets the tick the waiter's current wait ends at, which the receiving thread must not sleep past; under
  // FWaitLock.
  void SetDeadline(TReplyWait& waiter, uint32_t deadline);
  static void Tell(TEndedList& ended);
  void StopExchanges();
  void DoAck(uint16_t cmdID, uint32_t from, TEndedList& ended);
  void DoErrorAck(uint16_t cmdID, uint32_t from, TEndedList& ended);
  bool MatchReturnCmd(std::unique_ptr<TUDPCmd>& reply, uint32_t from, TEndedList& ended);
  void SendAck(const TUDPCmd& cmd, uint32_t to);
  void SendErrorAck(uint16_t cmdID, const std::string& ip, uint32_t to);
  void QueueCmd(std::unique_ptr<TUDPCmd> cmd);
  bool IsKeptCmd(const TUDPCmd& cmd) const;
  void EraseSynWaiter(const TUDPCmd& cmd);
  void RunDueTasks(uint32_t now);
  void ExpireExchanges(uint32_t now);
  // Ticks until the earliest timed task or exchange wait ends, or `limit`.
  uint32_t TicksToNextDue(uint32_t now, uint32_t limit);

  uint16_t FLocalPort;
  uint16_t FRemotePort;  // written only before the receiving thread starts
  uint32_t FBindAddress;
  TClock& FClock;
  int FSendAttempts = 3;
  int FReceiveBufferRequest = kDefaultReceiveBufferBytes;
  std::unique_ptr<TReceivingThread> FCmdRecThread;
  // Every datagram leaves from this one socket: a socket per send cost more than the exchange itself.
  TUdpSocket FSendSock;

  std::mutex FLock;  // FCmdList
  std::deque<std::unique_ptr<TUDPCmd>> FCmdList;
  size_t FMaxQueuedCmds = 1024;
  std::set<uint16_t> FKeptCodes;

  std::mutex FWaitLock;     // the waiter lists; never held together with FLock or FTaskLock
  bool FAccepting = false;  // exchanges may start: from Start until Stop
  TWaiterIndex FWaitList;
  TWaiterIndex FReturnList;
  std::list<std::unique_ptr<TReplyWait>> FSynWaitList;
  std::list<std::unique_ptr<TReplyWait>> FSynSendedList;
  std::list<TUDPCmd*> FSynRetList;
  // Every SendCmd waiter made so far, kept until the engine ends (after its receiving thread), the ones not
  // in use, and the ones in use, whose waits the receiving thread watches.
  std::vector<std::unique_ptr<TReplyWait>> FWaiters;
  std::vector<TReplyWait*> FIdleWaiters;
  std::vector<TReplyWait*> FActive;
  uint32_t FNextExpiry = 0;  // no active wait ends before this tick

  struct TTimedTask {
    uint32_t Due;
    uint64_t Order;  // tasks due at the same tick run in the order they were given
    std::function<void()> Task;
  };
  struct TLaterTask {
    bool operator()(const TTimedTask& a, const TTimedTask& b) const;
  };
  std::mutex FTaskLock;
  std::priority_queue<TTimedTask, std::vector<TTimedTask>, TLaterTask> FTasks;
  uint64_t FTaskCount = 0;
};

class TUDPCmdTransferManager {
 public:
  explicit TUDPCmdTransferManager(uint32_t bindAddress = kAnyAddress);
  ~TUDPCmdTransferManager();
  // The engine of this local port, made and started on first use; none when the port cannot be bound.
  TUDPCmdTransfer* GetTransfer(uint16_t bindPort);
  // The local address new engines bind (kvz --bind); engines made earlier keep theirs.
  void SetBindAddress(uint32_t address);
  uint32_t BindAddress() const;
  // Stops the receiving thread of every engine (at program end, after the workers that use them).
  void StopAll();

 private:
  mutable std::mutex FLock;
  uint32_t FBindAddress;
  std::vector<std::unique_ptr<TUDPCmdTransfer>> FTransfers;
};

// The process-wide manager.
TUDPCmdTransferManager& TransferManager();

bool CanBindPort(uint32_t address, uint16_t port);

}  // namespace kvz::net
