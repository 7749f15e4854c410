#pragma once

// A large installation for the benchmarks: 500 IP nodes, 64,000 devices, 200 buildings.

#include <memory>

#include "project/ProjectData.h"

namespace kvz::bench {

inline constexpr int kLargeNodes = 500;
inline constexpr int kLargeDevices = 64000;
inline constexpr int kLargeBuildings = 200;

// 4 guard units, 12 common stations, 6 door stations and 478 units and monitor nodes; every tenth
// monitor is a virtual device of another node of its building; four video resources per node, one of
// them mapped; a value store for every tenth node.
std::unique_ptr<TProject> MakeLargeProject();

}  // namespace kvz::bench
