/*
 * Computes the addresses a batch IP assignment hands out and finds the first of them that clashes
 * with a node outside the batch. Both functions only read the assignment and the project; neither
 * changes anything.
 */
#include "views/ipnode/IPNodeBatch.h"

#include <algorithm>

namespace kvz::ui {

namespace {

constexpr int kLastHost = 254;

}  // namespace

std::string OctetsText(const std::array<int, 4>& octets) {
  return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) + "." +
         std::to_string(octets[3]);
}

// One address per node ID, in the order of NodeIDs, from FirstHost upward. For example, FirstHost
// 250 with six IDs gives hosts .250 to .254, and the sixth ID is left out of the result.
std::vector<TBatchAddress> BatchAddresses(const TBatchIPAssignment& assignment) {
  std::vector<TBatchAddress> addresses;
  int host = assignment.FirstHost;
  for (const std::string& ID : assignment.NodeIDs) {
    if (host > kLastHost) break;
    const auto& [a, b, c] = assignment.Prefix;
    addresses.push_back({ID, OctetsText({a, b, c, host++})});
  }
  return addresses;
}

std::optional<std::string> BatchCollision(const TProject& project,
                                          const std::vector<TBatchAddress>& addresses) {
  auto renumbered = [&](const TIPNode& node) {
    return std::ranges::any_of(addresses,
                               [&](const TBatchAddress& address) { return address.ID == node.ID; });
  };
  // Batch order decides which clash is reported. A node in the batch is not counted, because its
  // current IP is about to be replaced.
  for (const TBatchAddress& address : addresses) {
    for (const TIPNode& node : project.IPNodes)
      if (node.IP == address.IP && !renumbered(node)) return address.IP;
  }
  return std::nullopt;
}

}  // namespace kvz::ui
