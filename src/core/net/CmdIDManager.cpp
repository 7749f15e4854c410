#include "CmdIDManager.h"

#include <random>

namespace kvz::net {

uint16_t TCmdIDCounter::Next() {
  std::lock_guard guard(FLock);
  FValue = FValue >= kMaxCmdID ? 1 : static_cast<uint16_t>(FValue + 1);
  return FValue;
}

uint16_t NewCmdID() {
  // A random start keeps a restarted tool from reusing the IDs a device may still remember.
  static TCmdIDCounter counter([] {
    std::random_device seed;
    return static_cast<uint16_t>(std::uniform_int_distribution<int>(0, kMaxCmdID - 1)(seed));
  }());
  return counter.Next();
}

}  // namespace kvz::net
