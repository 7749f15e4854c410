#pragma once

// Waiting for an operation that reports its outcome to a callback, perhaps on another thread: the blocking
// form of the engine's exchanges and of the file client's steps.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace kvz {

// Calls `start` with a callback that takes a T, and waits until that callback has been called.
template <class T, class Start>
T Await(Start start) {
  struct TOutcome {
    std::mutex Lock;
    std::condition_variable Wake;
    std::optional<T> Value;
  } outcome;
  start([at = &outcome](T value) {
    // Notified under the lock: the waiting thread cannot return and free the outcome before this ends.
    std::lock_guard guard(at->Lock);
    at->Value = std::move(value);
    at->Wake.notify_one();
  });
  std::unique_lock lock(outcome.Lock);
  outcome.Wake.wait(lock, [&] { return outcome.Value.has_value(); });
  return std::move(*outcome.Value);
}

}  // namespace kvz
