#pragma once

// The two windows the IP node page opens: the discovery window and the batch IP window. They live in
// their own folder; the page reaches them only through these openers, which the program sets once when
// the windows are linked in (and tests set to drive the page).

#include <array>
#include <functional>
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

// Shows the discovery window modally over the project (it may add nodes to it).
using TDiscoveryWindowOpener = std::function<void(TProject&)>;
// Shows the batch IP window modally; the assignment when it was closed with OK, nothing on Cancel.
using TBatchIPWindowOpener = std::function<std::optional<TBatchIPAssignment>(TProject&)>;

TDiscoveryWindowOpener& DiscoveryWindowOpener();
TBatchIPWindowOpener& BatchIPWindowOpener();

}  // namespace kvz::ui
