#pragma once

// What the packers and parsers of the device services share, and their registration.

#include <cstdint>
#include <string_view>

#include "net/DataParse.h"

namespace kvz::device {

// A reply too short to carry its return code is a failure, never a success: utility and property replies
// then read 1 (as a short write reply does), file-transfer replies 255.
inline constexpr int kMissingDeviceCode = 1;
inline constexpr int kMissingFileCode = 255;

inline int ReturnCodeAt(const net::TByteReader& data, size_t offset, int missing) {
  return offset < data.Size() ? data.U8(offset) : missing;
}

template <class T>
void RegisterParse(std::string_view direction, uint8_t code, uint8_t subCode) {
  net::ParseManager().AddParseClass(direction, code, subCode, net::TParseClass::Of<T>());
}

// Registers every packer and parser of the device services, once per process, in the fixed order:
// utility commands, file-transfer messages, property commands. Every client calls it.
void RegisterDeviceParseClasses();

}  // namespace kvz::device
