#pragma once

// The transfer engine: one receiving thread on one local UDP port that acknowledges every command it
// receives and matches acknowledgements and replies to the commands waiting for them; blocking sends with
// retries (SendCmd) and single sends polled by the caller (SynSendCmd); a queue of commands nobody waited
// for (PickCmd). One engine per local port, kept by the transfer manager until the program ends.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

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

// The waiter of one sent command.
struct TReplyWait {
  TUDPCmd* FCmd = nullptr;  // not owned
  uint32_t FSendTick = 0;   // SynSendCmd only
  std::string FIP;
  uint32_t FAddress = 0;  // FIP as a number, compared for every datagram
  // SendCmd only, under the engine's FWaitLock: wake-ups not yet taken, when the acknowledgement came, and
  // whether the outcome (reply or error acknowledgement) is in.
  int FSignals = 0;
  uint32_t FAckTick = 0;
  bool FAnswered = false;
  // Notified after FWaitLock is released; the engine keeps the waiter, so a late notification finds it.
  std::condition_variable FWake;
};

// SendCmd waiters by command ID, so that a datagram finds its waiter without scanning every device's.
using TWaiterIndex = std::unordered_multimap<uint16_t, TReplyWait*>;

class TUDPCmdTransfer;

// Receives on the engine's port and hands every datagram to the engine, on its own thread.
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
  uint16_t BoundPort() const { return FReceiverSck.LocalPort(); }
  // What the system granted of the receive buffer asked for.
  int ReceiveBufferBytes() const { return FReceiverSck.ReceiveBufferSize(); }

 private:
  void ReceiveLoop();
  uint32_t FBindAddress;
  uint16_t FBindPort;
  TUDPCmdTransfer& FTransfer;
  TUdpSocket FReceiverSck;
  std::thread FThread;
  std::atomic<bool> FRunning{false};
  std::atomic<bool> FTerminated{false};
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

  // Handles one received datagram from `from` (called on the receiving thread).
  void ProcessRecvData(std::string_view bytes, uint32_t from);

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
  // Waits for the waiter's next wake-up, at most `ms`; `lock` holds FWaitLock.
  bool WaitSignal(std::unique_lock<std::mutex>& lock, TReplyWait& waiter, int ms);
  // SendCmd's wait for the reply of an acknowledged command: FTimeOut from the acknowledgement.
  bool WaitReply(std::unique_lock<std::mutex>& lock, TReplyWait& waiter);
  // A SendCmd waiter from the engine's idle ones, entered in the waiter lists.
  TReplyWait& TakeWaiter(TUDPCmd& cmd, const std::string& ip, uint32_t address);
  // Takes the waiter out of the lists and keeps it for a later SendCmd; under FWaitLock.
  void ReleaseWaiter(TReplyWait& waiter);
  // The handlers give the SendCmd waiter to wake, which the caller notifies once FWaitLock is free: a
  // waiter woken under the lock would at once block on it again.
  TReplyWait* DoAck(uint16_t cmdID, uint32_t from);
  TReplyWait* DoErrorAck(uint16_t cmdID, uint32_t from);
  bool MatchReturnCmd(std::unique_ptr<TUDPCmd>& reply, uint32_t from, TReplyWait*& woken);
  void SendAck(const TUDPCmd& cmd, uint32_t to);
  void SendErrorAck(uint16_t cmdID, const std::string& ip, uint32_t to);
  void QueueCmd(std::unique_ptr<TUDPCmd> cmd);
  bool IsKeptCmd(const TUDPCmd& cmd) const;
  void EraseSynWaiter(const TUDPCmd& cmd);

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

  std::mutex FWaitLock;  // the waiter lists; never held together with FLock
  TWaiterIndex FWaitList;
  TWaiterIndex FReturnList;
  std::list<std::unique_ptr<TReplyWait>> FSynWaitList;
  std::list<std::unique_ptr<TReplyWait>> FSynSendedList;
  std::list<TUDPCmd*> FSynRetList;
  // Every SendCmd waiter made so far, kept until the engine ends (after its receiving thread), and the
  // ones not in use.
  std::vector<std::unique_ptr<TReplyWait>> FWaiters;
  std::vector<TReplyWait*> FIdleWaiters;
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
