#include "views/building/OnlineCheckRun.h"

#include <algorithm>

namespace kvz::ui {

namespace {

// The engine looks a polled command up in its lists, so a poll of everything pending costs the square of
// their number: a few hundred at a time keep a tick short while a large list still takes only a few
// time-outs.
constexpr size_t kMaxPending = 256;

}  // namespace

TOnlineCheckRun::TOnlineCheckRun(device::TDeviceTransceiver& client, std::vector<TOnlineCheckItem> items)
    : FClient(client), FItems(std::move(items)) {}

TOnlineCheckRun::~TOnlineCheckRun() {
  for (const TPending& pending : FPending) FClient.Abandon(*pending.Cmd);
}

void TOnlineCheckRun::SendMore(std::vector<TOnlineCheckResult>& results) {
  while (FNext < FItems.size() && FPending.size() < kMaxPending) {
    const TOnlineCheckItem& item = FItems[FNext++];
    std::unique_ptr<device::TUDPCmd> cmd;
    if (item.DevAddr >= 0 && FClient.ASynCheckDevOnline(item.IP, item.DevAddr, cmd))
      FPending.push_back({item.ID, std::move(cmd)});
    else
      results.emplace_back(item.ID, dsOffline);
  }
}

std::vector<TOnlineCheckResult> TOnlineCheckRun::Poll() {
  std::vector<TOnlineCheckResult> results;
  SendMore(results);
  std::erase_if(FPending, [&](const TPending& pending) {
    bool online = false;
    const int code = FClient.CheckOnlineRet(*pending.Cmd, online);
    if (code == device::crWaiting) return false;
    results.emplace_back(pending.ID, code == device::crReply && online ? dsOnline : dsOffline);
    return true;
  });
  return results;
}

}  // namespace kvz::ui
