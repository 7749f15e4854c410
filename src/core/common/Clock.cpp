/*
 * Backs the program's clock with GetTick and shares one steady clock.
 */
#include "Clock.h"

#include "common/MyUtilityUnit.h"

namespace kvz {

uint32_t TSteadyClock::Tick() const {
  return GetTick();
}

TClock& SystemClock() {
  static TSteadyClock clock;
  return clock;
}

}  // namespace kvz
