#pragma once

// What the three device clients share: the engine of their port, the time-outs they give their commands,
// and the way a polled command's outcome becomes the clients' result code.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "net/UDPCmdTransfer.h"

namespace kvz::device {

using net::TUDPCmd;

struct TClientTimeouts {
  int ReplyTimeOut = 500;            // per transmission, for the acknowledgement
  int TimeOut = 5000;                // for the reply, from the transmission
  int UpgradeRebootTimeOut = 25000;  // the upgrade reboot's reply comes late
};

// Result codes of the polled check operations.
enum TCheckResult : int {
  crWaiting = 0,  // still waiting, or there is no engine
  crReply = 1,    // the reply arrived
  crRefused = 2,  // a reply with a non-zero return code (property commands)
  crNoReply = 3,  // acknowledged but no reply in time, or no reply of the expected class
  crNoAck = 4,    // not acknowledged
};

class TDeviceClient {
 public:
  TDeviceClient(uint16_t port, const TClientTimeouts& timeouts);
  virtual ~TDeviceClient() = default;
  // Obtains the engine of the port; false when the port cannot be bound. The operations call it
  // themselves, so worker threads sharing a client that was never opened may call it at the same time.
  virtual bool Open();
  void Close() {}
  // The engine of the port once Open has succeeded, else none.
  net::TUDPCmdTransfer* Engine() const { return FTransfer; }
  // Waits for an operation of this client that reports to a callback, as the engine's Await does; without
  // an engine the operation reports at once.
  template <class T, class Start>
  T Await(Start start) {
    net::TUDPCmdTransfer* engine = Open() ? FTransfer.load() : nullptr;
    return engine != nullptr ? engine->Await<T>(std::move(start)) : kvz::Await<T>(std::move(start));
  }
  // Forgets a sent command that will not be polled to a final code, before its owner destroys it.
  void Abandon(const TUDPCmd& cmd);

 protected:
  // A request carrying the packer's data, a fresh ID, and the time-outs; wants a reply.
  // The packer's data moves into the request.
  std::unique_ptr<TUDPCmd> MakeRequest(net::TBaseParse& packer, uint8_t code, uint8_t subCode,
                                       int timeOut) const;
  // Packs the request and sends it once without blocking; on success `cmdObj` is the caller's to poll.
  bool SynSend(net::TBaseParse& packer, const std::string& ip, std::unique_ptr<TUDPCmd>& cmdObj);
  // Blocking send with retries; true when the engine reports success.
  bool BlockingSend(TUDPCmd& cmd, const std::string& ip);

  // Polls a command sent by SynSend. When its reply is ready and of class `Reply`, `read` gives the code.
  template <class Reply, class Read>
  int CheckSynReply(TUDPCmd& cmd, Read read) {
    net::TUDPCmdTransfer* transfer = FTransfer;
    if (transfer == nullptr) return crWaiting;
    switch (transfer->CheckSynCmdReturn(cmd)) {
      case net::ssReady:
        // Ended by an error acknowledgement or a reply of another class: final, never "waiting" again.
        if (Reply* reply = ReplyOf<Reply>(cmd)) return read(*reply);
        return crNoReply;
      case net::ssNoAck:
        return crNoAck;
      case net::ssNoReply:
        return crNoReply;
      default:
        return crWaiting;
    }
  }

  template <class Reply>
  static Reply* ReplyOf(const TUDPCmd& cmd) {
    return cmd.FReturnCmd ? dynamic_cast<Reply*>(cmd.FReturnCmd->FParse.get()) : nullptr;
  }

  std::atomic<net::TUDPCmdTransfer*> FTransfer{nullptr};
  uint16_t FRemotePort;
  uint16_t FLocalPort;
  TClientTimeouts FTimeouts;
};

}  // namespace kvz::device
