#pragma once

// A device as discovery sees it: what a search answer reports and what a setup request carries.

#include <cstdint>
#include <string>

namespace kvz::discovery {

struct TNetIPNode {
  std::string Fserialno;  // serial number, up to 12 characters
  std::string Fmac;       // 12 upper-case hex digits, no separators
  std::string FIP;        // dotted text; in a setup request the new address
  std::string FMask;
  std::string FDevType;  // device type name, up to 18 characters
  uint16_t FNodeID = 0;
  uint8_t FReplyver = 0;  // reply version of the search answer
  std::string FGateway;
  bool FCanmodifyip = false;  // the device allows its IP to be changed
  std::string FOldIP;         // the address the device has now; the present IP of a setup request

  friend bool operator==(const TNetIPNode&, const TNetIPNode&) = default;
};

}  // namespace kvz::discovery
