#pragma once

// A device as the tests describe it, and the bytes of its fields as they travel.

#include <initializer_list>
#include <string>
#include <utility>

#include "common/MyUtilityUnit.h"
#include "discovery/NetIPNode.h"

namespace kvz::discovery::testing {

inline TNetIPNode DoorStation() {
  TNetIPNode node;
  node.Fserialno = "SN0123456789";
  node.Fmac = "0011223344AB";
  node.FIP = "192.168.243.21";
  node.FMask = "255.255.255.0";
  node.FDevType = "KV-DS100";
  node.FNodeID = 258;
  node.FReplyver = 3;
  node.FGateway = "192.168.243.200";
  node.FCanmodifyip = true;
  node.FOldIP = "192.168.1.9";
  return node;
}

// A zero-filled datagram of `length` bytes with hexadecimal segments written at their offsets.
inline TBytes Datagram(size_t length, std::initializer_list<std::pair<size_t, const char*>> segments) {
  TBytes bytes(length, '\0');
  for (const auto& [offset, hex] : segments) {
    TBytes segment = HexToBytes(hex).value();
    bytes.replace(offset, segment.size(), segment);
  }
  return bytes;
}

inline constexpr const char* kMark = "535749544348";                // "SWITCH"
inline constexpr const char* kSerial = "534E30313233343536373839";  // "SN0123456789"
inline constexpr const char* kDevType = "4B562D4453313030";         // "KV-DS100", zero-padded to 18
inline constexpr const char* kIP = "C0A8F315";                      // 192.168.243.21
inline constexpr const char* kMask = "FFFFFF00";
inline constexpr const char* kGateway = "C0A8F3C8";  // 192.168.243.200
inline constexpr const char* kOldIP = "C0A80109";    // 192.168.1.9
inline constexpr const char* kMac = "0011223344AB";
inline constexpr const char* kNodeID = "0102";  // 258

}  // namespace kvz::discovery::testing
