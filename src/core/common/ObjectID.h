#pragma once

#include <string>

namespace kvz {

// A fresh random 128-bit identifier as 32 upper-case hexadecimal digits: the first 32-bit field as 8
// digits, the next two 16-bit fields as 4 digits each, then the eight remaining bytes as 2 digits each.
std::string NewObjectID();

}  // namespace kvz
