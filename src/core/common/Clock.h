#pragma once

// The one clock that the engine's and the workers' waits, retries and time-outs read. The program runs on
// the steady clock; a test hands in a manual clock and advances it, so that a 5 s time-out passes at once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kvz {

class TClock {
 public:
  virtual ~TClock() = default;
  // Milliseconds, wrapping at 32 bits; compare with TickElapsed.
  virtual uint32_t Tick() const = 0;

  // Waits on `wake` (with `lock` held) until `ready()` or `ms` of this clock have passed; gives ready().
  template <class Ready>
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, int ms, Ready ready) {
    const uint32_t start = Tick();
    const uint32_t span = static_cast<uint32_t>(ms > 0 ? ms : 0);
    while (!ready()) {
      const uint32_t passed = Tick() - start;
      if (passed >= span) return ready();
      wake.wait_for(lock, RealWait(span - passed));
    }
    return true;
  }

  // How long one real wait may last when `left` ms of this clock remain.
  virtual std::chrono::milliseconds RealWait(uint32_t left) const = 0;
};

class TSteadyClock final : public TClock {
 public:
  uint32_t Tick() const override;
  std::chrono::milliseconds RealWait(uint32_t left) const override { return std::chrono::milliseconds(left); }
};

// Time that moves only when a test advances it. A wait looks at it again every real millisecond.
class TManualClock final : public TClock {
 public:
  explicit TManualClock(uint32_t start = 1000) : FNow(start) {}
  uint32_t Tick() const override { return FNow.load(std::memory_order_acquire); }
  void Advance(uint32_t ms) { FNow.fetch_add(ms, std::memory_order_acq_rel); }
  std::chrono::milliseconds RealWait(uint32_t) const override { return std::chrono::milliseconds(1); }

 private:
  std::atomic<uint32_t> FNow;
};

// The steady clock every engine and worker uses unless it is given another.
TClock& SystemClock();

}  // namespace kvz
