/*
 * Checks a new-project plan and builds the project from it. CheckProjectPlan range-checks each
 * count and address octet, then refuses counts whose units would reach node number 201.
 * GetProjectData runs the same check first and copies the plan's texts and flags into a fresh
 * project. It then adds nodes through AddPlannedNode: common stations numbered from 1, guard units
 * from 201, and door-station-and-indoor-monitor units right after the common stations. Each node
 * gets a new object ID, an address in the plan's /24 network and the gateway at .200, and is
 * inserted with SortAdd.
 */
#include "ProjectPlan.h"

#include <stdexcept>

#include "common/MyUtilityUnit.h"
#include "common/ObjectID.h"

namespace kvz {

namespace {

// Guard units are numbered from here on; units must stay below.
constexpr int kFirstGuardUnitNodeID = 201;

// Bounds are inclusive. For example ("CS Count", 40, 0, 32) gives "CS Count must be between 0 and
// 32 (given: 40)".
std::optional<std::string> CheckRange(const char* what, int value, int low, int high) {
  if (value >= low && value <= high) return std::nullopt;
  return std::string(what) + " must be between " + std::to_string(low) + " and " + std::to_string(high) +
         " (given: " + std::to_string(value) + ")";
}

struct TNodeAddressing {
  std::string Prefix;  // "192.168.243."
  std::string Gateway;
};

// When withIP is false no IP is assigned. Netmask and gateway are still set.
void AddPlannedNode(TProject& project, const TNodeAddressing& addressing, int nodeID, TIPNodeType type,
                    const std::string& name, bool withIP, TIPNodeExtendMode extendMode) {
  auto node = std::make_unique<TIPNode>();
  node->ID = NewObjectID();
  node->NodeID = nodeID;
  node->SetIPNodeType(type);
  node->Name = name;
  if (withIP) node->IP = addressing.Prefix + std::to_string(nodeID);
  node->Netmask = "255.255.255.0";
  node->gateway = addressing.Gateway;
  node->ExtendMode = extendMode;
  project.IPNodes.SortAdd(std::move(node));
}

}  // namespace

std::optional<std::string> CheckProjectPlan(const TNewProjectPlan& plan) {
  // All six checks are evaluated before the loop; the first failing one, in listed order, is
  // returned.
  for (auto check :
       {CheckRange("CS Count", plan.CSCount, 0, 32), CheckRange("Gard Unit Count", plan.GUCount, 0, 32),
        CheckRange("DS & IM Count", plan.DSIMCount, 0, 500), CheckRange("IP Seg", plan.IP1, 0, 254),
        CheckRange("IP Seg", plan.IP2, 0, 254), CheckRange("IP Seg", plan.IP3, 0, 254)})
    if (check) return check;
  // Common stations and units share node numbers 1..lastUnit. 32 common stations plus 168 units
  // end at 200 and are accepted; 32 plus 169 end at 201 and are refused.
  int lastUnit = plan.CSCount + plan.DSIMCount;
  if (lastUnit >= kFirstGuardUnitNodeID)
    return "CS Count plus DS & IM Count is " + std::to_string(lastUnit) + ": at most 200 are possible, " +
           "because node numbers from 201 on belong to guard units";
  return std::nullopt;
}

std::unique_ptr<TProject> GetProjectData(const TNewProjectPlan& plan) {
  // Checked again so that a caller that never called CheckProjectPlan still cannot build
  // overlapping node numbers.
  if (auto problem = CheckProjectPlan(plan)) throw std::invalid_argument(*problem);
  auto project = std::make_unique<TProject>();
  project->Name = plan.Name;
  project->Description = plan.Description;
  project->Brief = plan.Brief;
  project->EnableUnicode = plan.EnableUnicode;
  project->RightAlignCode = plan.RightAlignCode;

  TNodeAddressing addressing;
  addressing.Prefix =
      std::to_string(plan.IP1) + "." + std::to_string(plan.IP2) + "." + std::to_string(plan.IP3) + ".";
  // For example the prefix "192.168.243." gives the gateway 192.168.243.200.
  addressing.Gateway = addressing.Prefix + "200";
  for (int k = 1; k <= plan.CSCount; ++k)
    AddPlannedNode(*project, addressing, k, ipntCS, "CS_" + ZeroPad(k, 2), true, ipemExt_None);
  for (int k = 1; k <= plan.GUCount; ++k) {
    // Guard unit k gets node number 200 + k, so k = 1 gives 201 and the name GU_201.
    int nodeID = kFirstGuardUnitNodeID - 1 + k;
    AddPlannedNode(*project, addressing, nodeID, ipntGL, "GU_" + ZeroPad(nodeID, 3), true, ipemExt_None);
  }
  for (int i = 0; i < plan.DSIMCount; ++i) {
    // Units continue right after the common stations: with CSCount 3, the first unit is 4 and is
    // named Unit_004.
    int nodeID = plan.CSCount + 1 + i;
    // .200 is the gateway, so a unit numbered 200 gets no address.
    AddPlannedNode(*project, addressing, nodeID, ipntDSandIM, "Unit_" + ZeroPad(nodeID, 3), nodeID < 200,
                   ipemExt_32);
  }
  return project;
}

}  // namespace kvz
