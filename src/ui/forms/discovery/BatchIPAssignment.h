#pragma once

// A batch IP configuration: the ticked nodes, in the window's order, numbered from a starting address; the
// address each gets, and the check that no new address is one another node keeps.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "project/ProjectData.h"

namespace kvz::ui {

// What the batch IP window gives back when it is closed with OK.
struct TBatchIPAssignment {
  std::vector<std::string> NodeIDs;  // object IDs of the ticked nodes, in the window's order
  std::array<int, 3> Prefix{};       // the first three octets of the starting address
  int FirstHost = 0;                 // its fourth octet: the host number of the first ticked node
  std::array<int, 4> Mask{};
  std::array<int, 4> Gateway{};
};

struct TBatchAddress {
  std::string ID;  // object ID of the node
  std::string IP;
};

inline constexpr int kBatchLastHost = 254;

std::string OctetsText(const std::array<int, 4>& octets);
// Host numbers count up from the first host, one per ticked node; nodes after host 254 get nothing.
std::vector<TBatchAddress> BatchAddresses(const TBatchIPAssignment& assignment);
// True when a node outside the batch keeps `IP`: the batch's nodes give up their addresses.
bool KeptByOtherNode(const TProject& project, const std::vector<TBatchAddress>& addresses,
                     const std::string& IP);
// A new address that a node outside the batch already has, or nothing.
std::optional<std::string> BatchCollision(const TProject& project,
                                          const std::vector<TBatchAddress>& addresses);

}  // namespace kvz::ui
