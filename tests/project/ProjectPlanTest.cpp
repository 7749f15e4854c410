/*
 * Checks that GetProjectData turns a TNewProjectPlan into numbered, named and addressed nodes, and
 * that CheckProjectPlan and GetProjectData refuse the same impossible plans. CheckProjectPlan
 * reports a problem as text, while GetProjectData throws std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "project/ProjectPlan.h"

namespace kvz {
namespace {

// Puts NodeID, numeric type, name, IP and ExtendMode into one string, so a whole node list
// compares at once.
std::string Describe(const TIPNode& node) {
  return std::to_string(node.NodeID) + " " + std::to_string(node.IPNodeType()) + " " + node.Name + " " +
         node.IP + " " + std::to_string(node.ExtendMode);
}

TEST(ProjectPlanTest, BuildsTheNodesOfTheAddressPlan) {
  TNewProjectPlan plan;
  plan.Name = "Site";
  plan.Description = "a\r\nb";
  plan.Brief = "mark";
  plan.CSCount = 2;
  plan.GUCount = 1;
  plan.DSIMCount = 3;
  plan.IP1 = 10, plan.IP2 = 0, plan.IP3 = 5;
  plan.RightAlignCode = true;
  // CS nodes take NodeIDs 1..CSCount, DS & IM units follow right after, and guard units start at
  // 201. Each IP is IP1.IP2.IP3.NodeID, so node 3 gets 10.0.5.3.
  std::unique_ptr<TProject> project = GetProjectData(plan);
  std::vector<std::string> nodes;
  for (const TIPNode& node : project->IPNodes) {
    nodes.push_back(Describe(node));
    EXPECT_EQ(node.Netmask, "255.255.255.0");
    // Every node gets .200 of its segment as gateway.
    EXPECT_EQ(node.gateway, "10.0.5.200");
    EXPECT_EQ(node.ID.size(), 32u);
    EXPECT_NE(node.Properties(), nullptr);
    EXPECT_EQ(node.Building, "");
  }
  EXPECT_EQ(nodes, (std::vector<std::string>{"1 2 CS_01 10.0.5.1 0", "2 2 CS_02 10.0.5.2 0",
                                             "3 3 Unit_003 10.0.5.3 1", "4 3 Unit_004 10.0.5.4 1",
                                             "5 3 Unit_005 10.0.5.5 1", "201 1 GU_201 10.0.5.201 0"}));
  EXPECT_EQ(project->Name, "Site");
  EXPECT_EQ(project->Description, "a\r\nb");
  EXPECT_EQ(project->Brief, "mark");
  // IPSeg stays empty even though the plan gave IP1 to IP3.
  EXPECT_EQ(project->IPSeg, "");
  EXPECT_TRUE(project->RightAlignCode);
  EXPECT_FALSE(project->EnableUnicode);

  // A default plan has no counts, so it yields no nodes.
  EXPECT_TRUE(GetProjectData(TNewProjectPlan())->IPNodes.Empty());
}

TEST(ProjectPlanTest, NamesAndAddressesAtTheEdges) {
  TNewProjectPlan plan;
  plan.CSCount = 7;
  plan.GUCount = 7;
  // With 7 CS nodes, units start at 8, and 193 units end at 200.
  plan.DSIMCount = 193;  // units 8..200
  std::unique_ptr<TProject> project = GetProjectData(plan);
  EXPECT_EQ(project->IPNodes.GetNodeByNodeID(7)->Name, "CS_07");
  EXPECT_EQ(project->IPNodes.GetNodeByNodeID(207)->Name, "GU_207");
  // With no IP given, the default segment 192.168.243 is used.
  EXPECT_EQ(project->IPNodes.GetNodeByNodeID(199)->IP, "192.168.243.199");
  // Unit 200 would take the gateway's .200, so it gets no IP but keeps its name.
  EXPECT_EQ(project->IPNodes.GetNodeByNodeID(200)->IP, "") << ".200 is the gateway";
  EXPECT_EQ(project->IPNodes.GetNodeByNodeID(200)->Name, "Unit_200");

  plan.CSCount = 0;
  plan.DSIMCount = 7;
  // With no CS nodes, units start at NodeID 1, so node 7 is Unit_007.
  EXPECT_EQ(GetProjectData(plan)->IPNodes.GetNodeByNodeID(7)->Name, "Unit_007");
}

TEST(ProjectPlanTest, RefusesPlansThatCannotBeBuilt) {
  const struct {
    int cs, gu, dsim, ip3;
    const char* message;
  } cases[] = {
      {0, 0, 201, 243, "node numbers from 201 on belong to guard units"},
      {32, 0, 169, 243, "CS Count plus DS & IM Count is 201"},
      {33, 0, 0, 243, "CS Count must be between 0 and 32"},
      {0, -1, 0, 243, "Gard Unit Count must be between 0 and 32"},
      {0, 0, 501, 243, "DS & IM Count must be between 0 and 500"},
      {0, 0, 0, 255, "IP Seg must be between 0 and 254"},
  };
  // Each plan must be refused with a message containing the case's text, and building it must
  // throw.
  for (const auto& c : cases) {
    TNewProjectPlan plan;
    plan.CSCount = c.cs, plan.GUCount = c.gu, plan.DSIMCount = c.dsim, plan.IP3 = c.ip3;
    std::optional<std::string> problem = CheckProjectPlan(plan);
    ASSERT_TRUE(problem.has_value()) << c.message;
    EXPECT_NE(problem->find(c.message), std::string::npos) << *problem;
    EXPECT_THROW(GetProjectData(plan), std::invalid_argument);
  }
  // 32 CS nodes plus 168 units reach NodeID 200, and 32 guard units fill 201..232, giving 232
  // nodes.
  TNewProjectPlan largest;
  largest.CSCount = 32, largest.GUCount = 32, largest.DSIMCount = 168;
  EXPECT_FALSE(CheckProjectPlan(largest).has_value());
  EXPECT_EQ(GetProjectData(largest)->IPNodes.Count(), 232);
}

}  // namespace
}  // namespace kvz
