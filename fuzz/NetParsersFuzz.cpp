// Every registered reply parser on arbitrary command data; the first byte picks the parser.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/DeviceParse.h"
#include "net/UDPCmd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kvz::net;
  // Built once per process: registers the parsers, then tries all 65536 code pairs and keeps those
  // with an "R" parser, high byte as command code and low byte as sub code, so 0x1203 means
  // command 0x12, sub 0x03.
  static const std::vector<uint16_t> replyCodes = [] {
    kvz::device::RegisterDeviceParseClasses();
    std::vector<uint16_t> codes;
    for (int code = 0; code <= 0xFFFF; ++code)
      if (ParseManager().GetParseClass("R", static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)))
        codes.push_back(static_cast<uint16_t>(code));
    return codes;
  }();
  if (size == 0) return 0;
  TUDPCmd cmd;
  // The first byte modulo the number of codes picks the parser, and the remaining bytes become its
  // command data.
  uint16_t code = replyCodes[data[0] % replyCodes.size()];
  cmd.FCmdCode = static_cast<uint8_t>(code >> 8);
  cmd.FSubCode = static_cast<uint8_t>(code);
  cmd.FCmdData.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  cmd.BuildReturnParse();
  return 0;
}
