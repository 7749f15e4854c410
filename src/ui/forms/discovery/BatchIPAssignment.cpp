/*
 * Turns a finished batch configuration into one address per ticked node and checks those addresses
 * against the nodes that keep theirs. BatchAddresses numbers the nodes, then BatchCollision asks
 * KeptByOtherNode about each address it made.
 */
#include "forms/discovery/BatchIPAssignment.h"

#include <algorithm>

namespace kvz::ui {

std::string OctetsText(const std::array<int, 4>& octets) {
  return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) + "." +
         std::to_string(octets[3]);
}

std::vector<TBatchAddress> BatchAddresses(const TBatchIPAssignment& assignment) {
  std::vector<TBatchAddress> addresses;
  int host = assignment.FirstHost;
  for (const std::string& ID : assignment.NodeIDs) {
    // Stops at the first node past host 254. With FirstHost 253 and three nodes, only two
    // addresses come back: 253 and 254.
    if (host > kBatchLastHost) break;
    const auto& [a, b, c] = assignment.Prefix;
    addresses.push_back({ID, OctetsText({a, b, c, host++})});
  }
  return addresses;
}

bool KeptByOtherNode(const TProject& project, const std::vector<TBatchAddress>& addresses,
                     const std::string& IP) {
  auto renumbered = [&](const TIPNode& node) {
    return std::ranges::any_of(addresses,
                               [&](const TBatchAddress& address) { return address.ID == node.ID; });
  };
  // A node missing from addresses counts as keeping its address, and that includes one cut off
  // past host 254.
  for (const TIPNode& node : project.IPNodes)
    if (node.IP == IP && !renumbered(node)) return true;
  return false;
}

std::optional<std::string> BatchCollision(const TProject& project,
                                          const std::vector<TBatchAddress>& addresses) {
  // The first colliding address, in batch order, is the one returned.
  for (const TBatchAddress& address : addresses)
    if (KeptByOtherNode(project, addresses, address.IP)) return address.IP;
  return std::nullopt;
}

}  // namespace kvz::ui
