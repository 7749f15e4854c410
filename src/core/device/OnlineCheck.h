#pragma once

// Asks many devices at once whether they are online: each its own asynchronous online check on the utility
// engine, up to kMaxPending of them under way together, and Poll collects the answers of all of them and
// sends the next ones, so that a whole site takes about one time-out instead of one time-out per silent
// device. The window keeps a list of thousands of devices from flooding the network and the engine's
// waiter lists.

#include <memory>
#include <string>
#include <vector>

#include "device/DeviceTransceiver.h"

namespace kvz::device {

enum TOnlineState : int {
  osUnchecked = 0,
  osOnline = 1,
  osOffline = 2,  // answered "offline", never answered, or its request could not be sent
};

struct TOnlineTarget {
  std::string Key;  // the caller's name for the entry: an object ID, a node number
  std::string IP;
  int DevAddr = 0;  // 0 the IP node itself, else the device behind it; negative: no address, offline
};

class TOnlineCheck {
 public:
  static constexpr size_t kMaxPending = 256;

  // The client is the caller's and must outlive the check.
  explicit TOnlineCheck(TDeviceTransceiver& client) : FClient(client) {}
  ~TOnlineCheck() { AbandonPending(); }
  TOnlineCheck(const TOnlineCheck&) = delete;
  TOnlineCheck& operator=(const TOnlineCheck&) = delete;

  // Forgets any earlier run and sends the first checks. A target whose request cannot be sent is offline
  // at once.
  void Start(const std::vector<TOnlineTarget>& targets);
  // Polls every pending check once, without waiting, and sends the next ones. Gives the positions of the
  // entries that ended since the previous Poll, in entry order.
  std::vector<size_t> Poll();
  // Every entry has ended and been given out by Poll.
  bool Done() const;

  size_t Count() const { return FEntries.size(); }
  const TOnlineTarget& Target(size_t index) const { return FEntries[index].Target; }
  TOnlineState State(size_t index) const { return FEntries[index].State; }

 private:
  struct TEntry {
    TOnlineTarget Target;
    TOnlineState State = osUnchecked;
    std::unique_ptr<TUDPCmd> Cmd;  // the pending check
    bool Reported = false;
  };
  // Ends the entry's check when its outcome is in; true when the entry has ended.
  bool Collect(TEntry& entry);
  void SendMore();
  void AbandonPending();

  TDeviceTransceiver& FClient;
  std::vector<TEntry> FEntries;
  size_t FNextToSend = 0;
  size_t FPending = 0;
};

}  // namespace kvz::device
