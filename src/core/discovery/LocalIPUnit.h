#pragma once

// The local IPv4 addresses a discovery search is sent from.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvz::discovery {

inline constexpr size_t kMaxLocalInterfaces = 21;

// Addresses (host order) of the interfaces that are up and not loopback, in the order the system lists
// them, at most 21; empty when the system cannot be asked.
std::vector<uint32_t> GetLocalIPList();

}  // namespace kvz::discovery
