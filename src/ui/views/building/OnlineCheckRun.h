#pragma once

// Online checks of many devices at once: each device gets its own asynchronous check through the utility
// client, a window timer polls them all on every tick, and each device's outcome is handed back by its ID
// (the list it came from may have been sorted, filtered or edited meanwhile).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/DeviceTransceiver.h"
#include "project/DeviceNode.h"

namespace kvz::ui {

struct TOnlineCheckItem {
  std::string ID;  // what the outcome is reported under
  std::string IP;
  int DevAddr = 0;  // negative: the device has no address that can be checked, so it counts offline
};

using TOnlineCheckResult = std::pair<std::string, TDeviceState>;  // ID, dsOnline or dsOffline

class TOnlineCheckRun {
 public:
  TOnlineCheckRun(device::TDeviceTransceiver& client, std::vector<TOnlineCheckItem> items);
  // Checks still pending are abandoned, so the engine never touches a command that is gone.
  ~TOnlineCheckRun();
  TOnlineCheckRun(const TOnlineCheckRun&) = delete;
  TOnlineCheckRun& operator=(const TOnlineCheckRun&) = delete;

  // Sends the checks not yet sent (as many as may be pending at once) and polls the pending ones. Gives the
  // outcomes that became final since the last call; a check that cannot be sent is offline at once.
  std::vector<TOnlineCheckResult> Poll();
  bool Finished() const { return FNext == FItems.size() && FPending.empty(); }

 private:
  struct TPending {
    std::string ID;
    std::unique_ptr<device::TUDPCmd> Cmd;
  };
  void SendMore(std::vector<TOnlineCheckResult>& results);

  device::TDeviceTransceiver& FClient;
  std::vector<TOnlineCheckItem> FItems;
  size_t FNext = 0;
  std::vector<TPending> FPending;
};

}  // namespace kvz::ui
