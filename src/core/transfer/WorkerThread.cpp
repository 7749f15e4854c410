#include "WorkerThread.h"

#include <charconv>
#include <system_error>

#include "common/MyUtilityUnit.h"
#include "lang/AppLanguageUnit.h"
#include "net/UDPCmdTransfer.h"

namespace kvz::transfer {

std::optional<int> ParseStepPause(std::string_view text) {
  int ms = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (error != std::errc() || end != text.data() + text.size() || ms < 0 || ms > kMaxStepPauseMs)
    return std::nullopt;
  return ms;
}

void TWorkerThread::SetOnEnded(std::function<void()> onEnded) {
  std::lock_guard guard(FPauseLock);
  FOnEnded = std::move(onEnded);
}

void TWorkerThread::Start() {
  if (FStarted) return;
  FStarted = true;
  // Running from here on, so a Stop right after Start waits for the loop instead of missing it.
  FIsRunning.store(true, std::memory_order_release);
  if (net::TUDPCmdTransfer* engine = StepEngine()) {
    engine->RunAfter(0, [this, engine] { RunStep(*engine); });
    return;
  }
  try {
    FThread = std::thread([this] { Execute(); });
  } catch (const std::system_error& error) {
    // Hundreds of devices at once can meet the system's thread limit: this device fails, the others go on.
    StartFailed(LangText(langkey::DM_ERR_WorkerStart) + " " + error.what());
    MarkEnded();
  }
}

void TWorkerThread::Execute() {
  while (!Terminated()) {
    int extraPause = Step();
    if (Ended()) break;
    Pause(FStepPauseMs + extraPause);
  }
  MarkEnded();
}

void TWorkerThread::RunStep(net::TUDPCmdTransfer& engine) {
  if (Terminated()) return MarkEnded();
  StepAsync([this, &engine](int extraPause) { AfterStep(engine, extraPause); });
}

void TWorkerThread::AfterStep(net::TUDPCmdTransfer& engine, int extraPause) {
  if (Ended() || Terminated()) return MarkEnded();
  engine.RunAfter(FStepPauseMs + extraPause, [this, &engine] { RunStep(engine); });
}

void TWorkerThread::MarkEnded() {
  std::function<void()> onEnded;
  {
    // Notified under the lock: without a thread to join, the owner may destroy this worker as soon as it
    // sees the loop ended. The copy of FOnEnded runs after that.
    std::lock_guard guard(FPauseLock);
    FIsRunning.store(false, std::memory_order_release);
    onEnded = FOnEnded;
    FPauseWake.notify_all();
  }
  if (onEnded) onEnded();
}

void TWorkerThread::Stop(int waitMs) {
  RequestStop();
  FinishStop(FClock.Tick() + static_cast<uint32_t>(waitMs));
}

bool TWorkerThread::RequestStop() {
  FStopAsked = IsRunning();
  if (FStopAsked) Terminate();
  return FStopAsked;
}

void TWorkerThread::FinishStop(uint32_t deadline) {
  if (!FStopAsked) return;
  FStopAsked = false;
  {
    std::unique_lock guard(FPauseLock);
    const int left = static_cast<int>(deadline - FClock.Tick());
    FClock.WaitFor(guard, FPauseWake, left, [this] { return !IsRunning(); });
  }
  AfterStop();
}

void TWorkerThread::Join() {
  Terminate();
  if (FThread.joinable()) {
    FThread.join();
    return;
  }
  // Steps on an engine's thread end on their own: the current exchange ends within its time-outs.
  std::unique_lock guard(FPauseLock);
  FPauseWake.wait(guard, [this] { return !IsRunning(); });
}

void TWorkerThread::Terminate() {
  {
    std::lock_guard guard(FPauseLock);
    FTerminated.store(true, std::memory_order_release);
  }
  FPauseWake.notify_all();
}

void TWorkerThread::Pause(int ms) {
  if (ms <= 0) return;
  std::unique_lock guard(FPauseLock);
  FClock.WaitFor(guard, FPauseWake, ms, [this] { return Terminated(); });
}

}  // namespace kvz::transfer
