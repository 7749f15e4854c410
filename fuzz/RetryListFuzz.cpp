// Feeds arbitrary bytes to the reader of an earlier run's JSON lines: no crash, no read past the end, and
// a reading that stops at a problem names a line and picks no device.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "transfer/RetryList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (kvz::transfer::TRetryKey key : {kvz::transfer::rkNode, kvz::transfer::rkAddress}) {
    const kvz::transfer::TRetryList list = kvz::transfer::ReadRetryList(text, key);
    if (!list.Problem.empty() && (list.Line == 0 || !list.Nodes.empty() || !list.Addresses.empty()))
      std::abort();
  }
  return 0;
}
