/*
 * Sends one asynchronous online request per target through a transceiver and keeps each sent
 * command until its outcome is read. Poll hands back the outcomes known so far, so many nodes are
 * asked at once; requests that could not be sent wait as offline results for the next Poll.
 */
#include "views/ipnode/IPNodeOnlineCheck.h"

#include <utility>

namespace kvz::ui {

TIPNodeOnlineCheck::~TIPNodeOnlineCheck() {
  Cancel();
}

void TIPNodeOnlineCheck::Start(device::TDeviceTransceiver& client, const std::vector<TTarget>& targets) {
  // A run still in progress is abandoned before the new one starts.
  Cancel();
  FClient = &client;
  for (const TTarget& target : targets) {
    std::unique_ptr<device::TUDPCmd> cmd;
    if (client.ASynCheckDevOnline(target.IP, 0, cmd))
      FPending.push_back({target.ID, std::move(cmd)});
    else
      FUnsent.push_back({target.ID, false});
  }
}

std::vector<TIPNodeOnlineCheck::TResult> TIPNodeOnlineCheck::Poll() {
  // The unsent results are handed out and the list is emptied, so each of them is reported once.
  std::vector<TResult> results = std::exchange(FUnsent, {});
  std::erase_if(FPending, [&](TPending& pending) {
    bool online = false;
    const int code = FClient->CheckOnlineRet(*pending.Cmd, online);
    // While the command is still waiting it stays for the next poll. Any other code removes it,
    // and it counts as online only when the reply says so.
    if (code == device::crWaiting) return false;
    results.push_back({pending.ID, code == device::crReply && online});
    return true;
  });
  return results;
}

void TIPNodeOnlineCheck::Cancel() {
  // The engine must not keep a command that is about to be destroyed.
  for (const TPending& pending : FPending) FClient->Abandon(*pending.Cmd);
  FPending.clear();
  FUnsent.clear();
}

}  // namespace kvz::ui
