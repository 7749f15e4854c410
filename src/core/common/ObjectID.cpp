#include "ObjectID.h"

#include <mutex>
#include <random>

#include "MyUtilityUnit.h"

namespace kvz {

std::string NewObjectID() {
  // One generator for the process, seeded from the operating system's entropy source.
  static std::mutex lock;
  static std::mt19937_64 generator{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  std::lock_guard guard(lock);
  // 16 random bytes written in order; the field grouping (8, 4, 4, then 2 per byte) only names their
  // positions, so the text is simply the bytes as hexadecimal.
  return BytesToHex(IntToBytes(generator(), 8) + IntToBytes(generator(), 8));
}

}  // namespace kvz
