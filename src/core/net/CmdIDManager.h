#pragma once

// Command IDs: 1 to 60000, wrapping to 1. Every command the tool originates takes a fresh one.

#include <cstdint>
#include <mutex>

namespace kvz::net {

inline constexpr uint16_t kMaxCmdID = 60000;

class TCmdIDCounter {
 public:
  // `start` is the value before the first ID (0 to 59999 at program start).
  explicit TCmdIDCounter(uint16_t start) : FValue(start) {}
  uint16_t Next();

 private:
  std::mutex FLock;
  uint16_t FValue;
};

// The next ID of the process-wide counter, which starts at a random value.
uint16_t NewCmdID();

}  // namespace kvz::net
