/*
 * Runs the built kvz binary's online command against a simulator of three loopback devices, one of
 * which never acknowledges, and a saved project whose four nodes point at them. SetUp starts the
 * simulator before the project file is written, so the devices are already listening when each
 * command runs. Each case runs kvz as a child process and compares its exit code and its sorted
 * stdout lines. Exit 1 marks a check where some node was offline, 0 one where every selected node
 * answered, and 2 an argument or project error, which prints nothing on stdout.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "common/ObjectID.h"
#include "project/IPNode.h"
#include "project/ProjectData.h"
#include "sim/CommandService.h"
#include "sim/SimConfig.h"
#include "support/TempFolder.h"

namespace kvz {
namespace {

// kvz on 127.0.12.1, devices from 127.0.12.2, on the real utility port: this suite's own loopback range.
std::string SiteIP(int n) {
  return "127.0.12." + std::to_string(n);
}

struct TRun {
  int ExitCode = -1;
  std::vector<std::string> Lines;  // sorted: devices end in any order
};

// Binds kvz to SiteIP(1) and discards stderr, so Lines holds only stdout; an exit through a signal
// reads as -1.
TRun Kvz(const std::string& arguments) {
  const std::string command =
      std::string(KVZ_BINARY_DIR) + "/bin/kvz --bind " + SiteIP(1) + " " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) out.append(buffer, n);
  int status = ::pclose(pipe);
  TRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) run.Lines.push_back(line);
  // Sorting lets the expected lists be written in node order, e.g. 1, 2, 3, whatever order the
  // devices answered in.
  std::sort(run.Lines.begin(), run.Lines.end());
  return run;
}

class OnlineCommand : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    for (const char* description : {"127.0.12.2", "127.0.12.3 no-ack", "127.0.12.4"})
      for (auto& device : sim::ParseDeviceDescription(description)) FSimulator.AddDevice(std::move(device));
    FSimulator.AddService(std::make_unique<sim::TCommandService>());
    std::string error;
    ASSERT_TRUE(FSimulator.Start(error)) << error;

    TProject project;
    const struct {
      int NodeID;
      std::string IP;
    } nodes[] = {{1, SiteIP(2)}, {2, SiteIP(3)}, {3, SiteIP(4)}, {4, ""}};
    for (const auto& [nodeID, ip] : nodes) {
      auto node = std::make_unique<TIPNode>();
      node->ID = NewObjectID();
      node->NodeID = nodeID;
      node->IP = ip;
      node->SetIPNodeType(ipntDS);
      project.IPNodes.Add(std::move(node));
    }
    ASSERT_TRUE(project.SaveToFile(PathOf("site.pf")));
  }
  sim::TSimulator FSimulator;
};

TEST_F(OnlineCommand, ChecksEverySelectedNodeOfAProjectAtOnce) {
  const std::string project = " --project " + PathOf("site.pf");
  const struct {
    std::string Args;
    int Exit;
    std::vector<std::string> Lines;
  } cases[] = {
      {"online" + project,
       1,
       {"1 127.0.12.2 online", "2 127.0.12.3 offline", "3 127.0.12.4 online"}},  // node 4 has no address
      {"--json online" + project + " --nodes 3,1",
       0,
       {R"({"node":1,"ip":"127.0.12.2","addr":0,"online":true})",
        R"({"node":3,"ip":"127.0.12.4","addr":0,"online":true})"}},
      {"online" + project + " --nodes 4", 2, {}},  // a named node without an address
      {"online" + project + " --nodes 9", 2, {}},
      {"online --nodes 1", 2, {}},
      {"online 127.0.12.2" + project, 2, {}},
      {"online --project " + PathOf("missing.pf"), 2, {}},
      {"online", 2, {}},
  };
  for (const auto& c : cases) {
    TRun run = Kvz(c.Args);
    EXPECT_EQ(run.ExitCode, c.Exit) << c.Args;
    EXPECT_EQ(run.Lines, c.Lines) << c.Args;
  }
}

}  // namespace
}  // namespace kvz
