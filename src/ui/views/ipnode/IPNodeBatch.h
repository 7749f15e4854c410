#pragma once

// Batch IP configuration: the address each ticked node gets, and the check that no new address is one
// that another node keeps.

#include <optional>
#include <string>
#include <vector>

#include "views/ipnode/IPNodeWindows.h"

namespace kvz::ui {

struct TBatchAddress {
  std::string ID;  // object ID of the node
  std::string IP;
};

std::string OctetsText(const std::array<int, 4>& octets);
// Host numbers count up from the first host, one per ticked node; nodes after host 254 get nothing.
std::vector<TBatchAddress> BatchAddresses(const TBatchIPAssignment& assignment);
// A new address that a node outside the batch already has, or nothing.
std::optional<std::string> BatchCollision(const TProject& project,
                                          const std::vector<TBatchAddress>& addresses);

}  // namespace kvz::ui
