/*
 * Keeps a window of asynchronous online checks. Start sends the first ones, and each Poll collects
 * the finished ones, reports them once, and refills the window. Each entry owns its pending
 * command until Collect or AbandonPending releases it.
 */
#include "OnlineCheck.h"

#include <algorithm>

namespace kvz::device {

void TOnlineCheck::Start(const std::vector<TOnlineTarget>& targets) {
  AbandonPending();
  FEntries.clear();
  FEntries.reserve(targets.size());
  for (const TOnlineTarget& target : targets) FEntries.emplace_back().Target = target;
  FNextToSend = 0;
  FPending = 0;
  SendMore();
}

void TOnlineCheck::SendMore() {
  // A target with a negative address, or whose send fails, is marked offline without using a
  // window slot.
  for (; FNextToSend < FEntries.size() && FPending < kMaxPending; ++FNextToSend) {
    TEntry& entry = FEntries[FNextToSend];
    const TOnlineTarget& target = entry.Target;
    if (target.DevAddr >= 0 && FClient.ASynCheckDevOnline(target.IP, target.DevAddr, entry.Cmd))
      ++FPending;
    else
      entry.State = osOffline;
  }
}

bool TOnlineCheck::Collect(TEntry& entry) {
  // Without a command, an entry has ended only if it was marked offline at sending. Otherwise it
  // still waits for its turn.
  if (!entry.Cmd) return entry.State != osUnchecked;
  bool online = false;
  int code = FClient.CheckOnlineRet(*entry.Cmd, online);
  if (code == crWaiting) return false;
  entry.State = code == crReply && online ? osOnline : osOffline;
  entry.Cmd.reset();
  --FPending;
  return true;
}

std::vector<size_t> TOnlineCheck::Poll() {
  std::vector<size_t> ended;
  for (size_t i = 0; i < FEntries.size(); ++i) {
    TEntry& entry = FEntries[i];
    if (entry.Reported || !Collect(entry)) continue;
    entry.Reported = true;
    ended.push_back(i);
  }
  SendMore();
  return ended;
}

bool TOnlineCheck::Done() const {
  return std::all_of(FEntries.begin(), FEntries.end(), [](const TEntry& entry) { return entry.Reported; });
}

void TOnlineCheck::AbandonPending() {
  // The engine must not touch a command after its owner destroyed it.
  for (TEntry& entry : FEntries)
    if (entry.Cmd) FClient.Abandon(*entry.Cmd);
}

}  // namespace kvz::device
