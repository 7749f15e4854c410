#pragma once

// The "SWITCH" datagrams of discovery: plain bytes, big-endian, no checksum and no length field. Each
// message is described once (field, offset, width) and that one description both builds and decodes it.
// Decoding never reads past the datagram: a datagram too short for its description decodes to nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/MyUtilityUnit.h"
#include "discovery/NetIPNode.h"

namespace kvz::discovery {

enum class TSwitchCode : uint16_t {
  Ring = 0x9A00,
  Search = 0x9A01,
  SearchAnswer = 0x9A02,
  Setup = 0x9B01,
  SetupAnswer = 0x9B02,
  SetNodeID = 0x9C02,
  SetNodeIDAnswer = 0x9C03,
  Notice = 0x9D01,
};

inline constexpr size_t kSerialWidth = 12;
inline constexpr size_t kDevTypeWidth = 18;

// The message code of a datagram that starts with "SWITCH" (any letter case) and holds a code; nothing
// for anything else. The code may be one this tool does not know.
std::optional<uint16_t> SwitchCodeOf(std::string_view datagram);

struct TSearchRequest {
  std::string LocalIP;   // first IP field (offset 14)
  std::string LocalIP2;  // second IP field (offset 24), the same address when the tool sends it
  uint16_t NodeID = 0;   // 0 = every device
};

struct TSetNodeIDRequest {
  std::string Serialno;
  std::string DevType;
  uint16_t NewNodeID = 0;
  uint32_t Time = 0;  // local date and time as seconds since 1970-01-01, no time-zone shift
};

struct TSetNodeIDAnswer {
  TNetIPNode Node;     // serial number, node ID, device type and MAC
  uint8_t Result = 0;  // 0 = done
};

// A search for `nodeID` (0 = every device) carrying `localIP` in both IP fields ("" gives zeros).
TBytes BuildSearch(const std::string& localIP, uint16_t nodeID);
std::optional<TSearchRequest> DecodeSearch(std::string_view datagram);

TBytes BuildSearchAnswer(const TNetIPNode& node);
// IP, mask, gateway, MAC, serial number, node ID, device type, reply version and the IP-change flag.
std::optional<TNetIPNode> DecodeSearchAnswer(std::string_view datagram);

// Setup request (code Setup) or answer (code SetupAnswer): present IP from FOldIP, new IP from FIP, then
// mask, gateway, MAC (zeros when the node has none), serial number, node ID and device type.
TBytes BuildSetup(const TNetIPNode& node, TSwitchCode code = TSwitchCode::Setup);
std::optional<TNetIPNode> DecodeSetup(std::string_view datagram);

TBytes BuildSetNodeID(const TNetIPNode& node, uint16_t newNodeID, uint32_t time);
std::optional<TSetNodeIDRequest> DecodeSetNodeID(std::string_view datagram);

TBytes BuildSetNodeIDAnswer(const TNetIPNode& node, uint8_t result);
std::optional<TSetNodeIDAnswer> DecodeSetNodeIDAnswer(std::string_view datagram);

// Ring request: serial number, node ID and IP of the node.
TBytes BuildRing(const TNetIPNode& node);
std::optional<TNetIPNode> DecodeRing(std::string_view datagram);

// A device's notice of its settings: IP, mask, gateway, MAC, serial number, node ID, device type.
TBytes BuildNotice(const TNetIPNode& node);
std::optional<TNetIPNode> DecodeNotice(std::string_view datagram);

// Seconds since 1970-01-01 00:00 of a calendar date and time, taken as it stands (no time-zone shift).
uint32_t SecondsSince1970(const TDateTime& value);

}  // namespace kvz::discovery
