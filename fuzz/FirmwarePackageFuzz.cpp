// Feeds arbitrary bytes to the firmware package check, as an archive and as the "upgrade.ini" text: no
// crash, no read past the end, and a package is only valid with both values.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "transfer/FirmDownloader.h"

namespace {

void Expect(const kvz::transfer::TFirmwareCheck& check) {
  if (check.Valid == check.DevType.empty() || check.Valid == check.Version.empty()) std::abort();
  if (check.Valid != check.Problem.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Expect(kvz::transfer::CheckFirmwareBytes(bytes));
  Expect(kvz::transfer::ParseUpgradeIni(bytes));
  return 0;
}
