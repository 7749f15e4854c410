#pragma once

// The address plan of a new project: common stations, guard units and door-station-and-indoor-monitor
// units with their node numbers, names and addresses in one /24 network. The new-project window and
// `kvz new` both build their project here.

#include <memory>
#include <optional>
#include <string>

#include "ProjectData.h"

namespace kvz {

struct TNewProjectPlan {
  std::string Name;
  std::string Description;
  std::string Brief;                    // "Mark"
  int CSCount = 0;                      // 0..32
  int GUCount = 0;                      // 0..32
  int DSIMCount = 0;                    // 0..500
  int IP1 = 192, IP2 = 168, IP3 = 243;  // 0..254 each
  bool EnableUnicode = false;
  bool RightAlignCode = false;
};

// Why the plan cannot be built, or nothing when it can. Counts that would give units the node numbers
// of guard units (201 and up) are refused.
std::optional<std::string> CheckProjectPlan(const TNewProjectPlan& plan);

// The new project, IP nodes in node-number order. Raises std::invalid_argument with the text of
// CheckProjectPlan for a plan it refuses.
std::unique_ptr<TProject> GetProjectData(const TNewProjectPlan& plan);

}  // namespace kvz
