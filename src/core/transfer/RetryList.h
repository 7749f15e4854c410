#pragma once

// The devices to try again after a run of kvz download, check or upgrade: read from that run's JSON lines
// output, one object per line, and picked by their state.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvz::transfer {

// Which key names a device in the lines: the node number (download, check) or the address (upgrade).
enum TRetryKey : uint8_t { rkNode, rkAddress };

struct TRetryList {
  // The devices with a line in state error, unsynchronized or stopped, each once, in the order of their
  // first such line.
  std::vector<int> Nodes;              // with rkNode
  std::vector<std::string> Addresses;  // with rkAddress
  // Empty when every line was read; else what is wrong, at line Line (from 1).
  std::string Problem;
  size_t Line = 0;
};

// Reads the lines; blank lines are skipped. A line that is not one flat JSON object, lacks the state or the
// device's key, or names a state kvz never prints, stops the reading with its problem.
TRetryList ReadRetryList(std::string_view text, TRetryKey key);

}  // namespace kvz::transfer
