#pragma once

// Waiting for an operation that reports its outcome to a callback, perhaps on another thread: the blocking
// form of the engine's exchanges and of the file client's steps.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace kvz {

// The outcome of one operation: delivered once through Callback, from any thread, and waited for.
template <class T>
class TAwaited {
 public:
  // Valid while this object lives, which Wait ensures until the callback has been called.
  auto Callback() {
    return [this](T value) {
      // Notified under the lock: the waiting thread cannot return and free the outcome before this ends.
      std::lock_guard guard(FLock);
      FValue = std::move(value);
      FWake.notify_one();
    };
  }
  bool Ready() {
    std::lock_guard guard(FLock);
    return FValue.has_value();
  }
  T Wait() {
    std::unique_lock lock(FLock);
    FWake.wait(lock, [&] { return FValue.has_value(); });
    return std::move(*FValue);
  }

 private:
  std::mutex FLock;
  std::condition_variable FWake;
  std::optional<T> FValue;
};

// Calls `start` with a callback that takes a T, and waits until that callback has been called.
template <class T, class Start>
T Await(Start start) {
  TAwaited<T> outcome;
  start(outcome.Callback());
  return outcome.Wait();
}

}  // namespace kvz
