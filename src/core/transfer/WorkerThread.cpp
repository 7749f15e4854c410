#include "WorkerThread.h"

#include <chrono>

#include "common/MyUtilityUnit.h"

namespace kvz::transfer {

void TWorkerThread::Start() {
  if (FThread.joinable()) return;
  // Running from here on, so a Stop right after Start waits for the loop instead of missing it.
  FIsRunning.store(true, std::memory_order_release);
  FThread = std::thread([this] { Execute(); });
}

void TWorkerThread::Execute() {
  while (!Terminated()) {
    int extraPause = Step();
    if (Ended()) break;
    Pause(FStepPauseMs + extraPause);
  }
  FIsRunning.store(false, std::memory_order_release);
}

void TWorkerThread::Stop(int waitMs) {
  if (!IsRunning()) return;
  Terminate();
  const uint32_t start = GetTick();
  while (IsRunning() && TickElapsed(start) < static_cast<uint32_t>(waitMs))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  AfterStop();
}

void TWorkerThread::Join() {
  Terminate();
  if (FThread.joinable()) FThread.join();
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
  FPauseWake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return Terminated(); });
}

}  // namespace kvz::transfer
