#pragma once

// What the download, check and upgrade workers share: a job run step by step, on a thread of its own or,
// for a job whose steps do not block, on the receiving thread of the engine its steps use (hundreds of
// devices then cost no thread each and no thread wake-up per step); that says whether it still runs, can be
// asked to stop, and is never destroyed while it runs; and the owning list that holds the workers of one
// batch.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/Clock.h"

namespace kvz::net {
class TUDPCmdTransfer;
}

namespace kvz::transfer {

inline constexpr int kStepPauseMs = 5;        // between two steps of a worker, unless set otherwise
inline constexpr int kMaxStepPauseMs = 1000;  // a longer pause would make a table take minutes per device
inline constexpr int kStopWaitMs = 5000;      // how long Stop waits for the loop to end

// The pause between steps as the settings file or a command line gives it: a whole number of milliseconds
// from 0 to kMaxStepPauseMs, or nothing for any other text.
std::optional<int> ParseStepPause(std::string_view text);

class TWorkerThread {
 public:
  // `clock` times the pauses between steps and the wait of Stop.
  explicit TWorkerThread(int stepPauseMs, TClock& clock = SystemClock())
      : FStepPauseMs(stepPauseMs), FClock(clock) {}
  virtual ~TWorkerThread() = default;  // a concrete thread calls Join() in its destructor
  TWorkerThread(const TWorkerThread&) = delete;
  TWorkerThread& operator=(const TWorkerThread&) = delete;

  // Starts the loop; a job runs once, later calls do nothing. When the system cannot create the thread,
  // the job ends at once with an error that says so, and nothing of it is sent.
  void Start();
  // When the loop runs: asks it to end, waits up to `waitMs` for it, then lets the job clean up on the
  // device (a transfer left half done is cancelled).
  void Stop(int waitMs = kStopWaitMs);
  // The two halves of Stop, so that a batch asks every thread first and then waits for all together.
  // True when the loop was running and has been asked.
  bool RequestStop();
  // Waits until the loop has ended or the clock reads `deadline`, then cleans up as Stop does.
  void FinishStop(uint32_t deadline);
  // True from Start until the loop has ended.
  bool IsRunning() const { return FIsRunning.load(std::memory_order_acquire); }
  // Called on the worker thread once its loop has ended; may be set again while the loop runs (a batch
  // that takes over a running worker).
  void SetOnEnded(std::function<void()> onEnded);
  TClock& Clock() const { return FClock; }

 protected:
  // One step of the job; gives the extra pause (ms) the step asks for before the next one.
  virtual int Step() = 0;
  // The engine whose receiving thread runs the steps through StepAsync, or none for a thread of its own.
  virtual net::TUDPCmdTransfer* StepEngine() { return nullptr; }
  // One step that does not block: `done` gets the extra pause once the step has ended.
  virtual void StepAsync(std::function<void(int)> done) { done(Step()); }
  // True once the job has reached a final state.
  virtual bool Ended() const = 0;
  // After Stop's wait, on the stopping thread.
  virtual void AfterStop() {}
  // The thread could not be created: the job ends with this error text.
  virtual void StartFailed(const std::string& text) = 0;
  // Asks the loop to end and waits for it, however long its current step takes.
  void Join();

 private:
  void Execute();
  // The next step on the engine's thread, and what follows it.
  void RunStep(net::TUDPCmdTransfer& engine);
  void AfterStep(net::TUDPCmdTransfer& engine, int extraPause);
  // Sleeps `ms`, waking at once when asked to stop.
  void Pause(int ms);
  bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
  void Terminate();

  // Publishes that the loop has ended and tells FOnEnded.
  void MarkEnded();

  const int FStepPauseMs;
  TClock& FClock;
  std::thread FThread;
  bool FStarted = false;
  bool FStopAsked = false;  // by RequestStop, on the stopping thread
  std::atomic<bool> FIsRunning{false};
  std::atomic<bool> FTerminated{false};
  std::mutex FPauseLock;
  std::condition_variable FPauseWake;
  std::function<void()> FOnEnded;  // under FPauseLock
};

// The owning, ordered list of the threads of one batch. A thread taken out of the list while its loop still
// runs (a device call can block for up to 25 s) is kept aside until it ends, so neither it nor the clients
// it uses are freed under it.
template <class Thread>
class TWorkerList {
 public:
  TWorkerList() = default;
  ~TWorkerList() { StopAll(); }  // the kept-aside threads join in their destructors
  TWorkerList(const TWorkerList&) = delete;
  TWorkerList& operator=(const TWorkerList&) = delete;

  // A new thread, not started, appended to the list.
  template <class... Args>
  Thread& CreateNew(Args&&... args) {
    ReapRetired();
    FList.push_back(std::make_unique<Thread>(std::forward<Args>(args)...));
    return *FList.back();
  }
  void StartAll() {
    for (auto& thread : FList) thread->Start();
  }
  // Asks every thread to stop, then waits for them together (up to kStopWaitMs in all, not per thread),
  // then removes them all, last first.
  void StopAll() {
    std::vector<Thread*> all;
    for (auto& thread : FList) all.push_back(thread.get());
    StopTogether(all);
    Clear();
  }
  // Stops these threads of the list as StopAll does, and removes them; the other threads go on.
  void StopSome(const std::vector<const Thread*>& threads) {
    std::vector<Thread*> ours;
    for (auto& thread : FList)
      if (std::find(threads.begin(), threads.end(), thread.get()) != threads.end())
        ours.push_back(thread.get());
    StopTogether(ours);
    for (Thread* thread : ours) Take(Find(*thread));
    ReapRetired();
  }
  // Removes every thread without stopping it first.
  void Clear() {
    while (!FList.empty()) {
      Retire(std::move(FList.back()));
      FList.pop_back();
    }
    FReleased.clear();
    ReapRetired();
  }
  // Stops one thread and removes it.
  void Remove(const Thread& thread) {
    auto found = Find(thread);
    if (found == FList.end()) return;
    (*found)->Stop();
    Take(found);
    ReapRetired();
  }
  // Marks a thread whose batch lets go of it: it runs on and stays listed until a later batch takes it.
  void Release(const Thread& thread) {
    if (Find(thread) != FList.end()) FReleased.push_back(&thread);
  }
  // The released threads still listed, running or ended, in list order; they are no longer marked.
  std::vector<Thread*> TakeReleased() {
    std::vector<Thread*> taken;
    for (auto& thread : FList)
      if (std::find(FReleased.begin(), FReleased.end(), thread.get()) != FReleased.end())
        taken.push_back(thread.get());
    FReleased.clear();
    return taken;
  }
  // Removes the threads whose loop has ended; the running ones stay.
  void RemoveEnded() {
    std::erase_if(FReleased, [](const Thread* thread) { return !thread->IsRunning(); });
    std::erase_if(FList, [](const auto& thread) { return !thread->IsRunning(); });
  }

  size_t Count() const { return FList.size(); }
  Thread& operator[](size_t index) const { return *FList[index]; }
  auto begin() const { return FList.begin(); }
  auto end() const { return FList.end(); }

 private:
  // Asks every thread first, then waits for them together (up to kStopWaitMs in all, not per thread).
  static void StopTogether(const std::vector<Thread*>& threads) {
    std::vector<Thread*> asked;
    for (Thread* thread : threads)
      if (thread->RequestStop()) asked.push_back(thread);
    if (asked.empty()) return;
    const uint32_t deadline = asked.front()->Clock().Tick() + kStopWaitMs;
    for (Thread* thread : asked) thread->FinishStop(deadline);
  }
  auto Find(const Thread& thread) {
    return std::find_if(FList.begin(), FList.end(), [&](const auto& item) { return item.get() == &thread; });
  }
  // Takes the thread out of the list; a running one is kept aside until it ends.
  void Take(typename std::vector<std::unique_ptr<Thread>>::iterator found) {
    std::erase(FReleased, found->get());
    Retire(std::move(*found));
    FList.erase(found);
  }
  void Retire(std::unique_ptr<Thread> thread) {
    if (thread->IsRunning()) FRetired.push_back(std::move(thread));
  }
  void ReapRetired() {
    std::erase_if(FRetired, [](const auto& thread) { return !thread->IsRunning(); });
  }

  std::vector<std::unique_ptr<Thread>> FList;
  std::vector<std::unique_ptr<Thread>> FRetired;
  std::vector<const Thread*> FReleased;  // let go of by their batch, not yet taken by another
};

}  // namespace kvz::transfer
