#pragma once

// Asks many nodes at once whether they are online: one asynchronous online check per node, all polled
// together from one timer, so a site of hundreds of nodes takes about one time-out instead of minutes.

#include <memory>
#include <string>
#include <vector>

#include "device/DeviceTransceiver.h"

namespace kvz::ui {

class TIPNodeOnlineCheck {
 public:
  struct TTarget {
    std::string ID;  // object ID of the node, so the answer finds its row again
    std::string IP;
  };
  struct TResult {
    std::string ID;
    bool Online = false;
  };

  ~TIPNodeOnlineCheck();

  // Sends a check to every target. A request that cannot be sent counts as offline at the next Poll, so
  // no node is asked again and again.
  void Start(device::TDeviceTransceiver& client, const std::vector<TTarget>& targets);
  // The nodes whose outcome became known since the last poll.
  std::vector<TResult> Poll();
  bool Done() const { return FPending.empty() && FUnsent.empty(); }
  // Forgets the checks still pending.
  void Cancel();

 private:
  struct TPending {
    std::string ID;
    std::unique_ptr<device::TUDPCmd> Cmd;
  };

  device::TDeviceTransceiver* FClient = nullptr;
  std::vector<TPending> FPending;
  std::vector<TResult> FUnsent;
};

}  // namespace kvz::ui
