// Discovery over real multicast: the test makes a network namespace of its own (loopback up, multicast
// on, a route for 224.0.0.0/4), runs itself again inside it with simulated devices, and drives them with
// the kvz discovery commands.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "DiscoveryResponder.h"
#include "common/CodePage.h"

namespace kvz::discovery {
namespace {

constexpr const char* kInsideVariable = "KVZ_DISCOVERY_NAMESPACE";

struct TRunResult {
  int ExitCode = -1;
  std::string Output;  // stdout only
};

TRunResult RunCommand(const std::string& command) {
  TRunResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  while (size_t count = std::fread(buffer, 1, sizeof(buffer), pipe)) result.Output.append(buffer, count);
  int status = ::pclose(pipe);
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines = SplitLines(text);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A network namespace with a name of its own, deleted again whatever happens.
class TNamespace {
 public:
  TNamespace() {
    std::random_device random;
    FName = "kvzdisc-" + std::to_string(::getpid()) + "-" + std::to_string(random() % 100000);
    FCreated = RunCommand("ip netns add " + FName + " 2>/dev/null").ExitCode == 0;
    FReady = FCreated &&
             RunCommand("ip -n " + FName + " link set lo up && ip -n " + FName +
                        " link set lo multicast on && " + "ip -n " + FName + " route add 224.0.0.0/4 dev lo")
                     .ExitCode == 0;
  }
  ~TNamespace() {
    if (FCreated) RunCommand("ip netns del " + FName);
  }
  TNamespace(const TNamespace&) = delete;
  TNamespace& operator=(const TNamespace&) = delete;

  bool Created() const { return FCreated; }
  bool Ready() const { return FReady; }
  const std::string& Name() const { return FName; }

 private:
  std::string FName;
  bool FCreated = false;
  bool FReady = false;
};

TEST(DiscoveryMulticast, KvzScansSetsUpAndRenumbersSimulatedDevices) {
  TNamespace space;
  if (!space.Created())
    GTEST_SKIP() << "cannot create a network namespace (needs root): multicast not tested";
  ASSERT_TRUE(space.Ready()) << "loopback of " << space.Name() << " could not be set up for multicast";
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  TRunResult inside = RunCommand("ip netns exec " + space.Name() + " env " + kInsideVariable + "=1 " + self +
                                 " --gtest_filter='DiscoveryInNamespace.*' 2>&1");
  EXPECT_EQ(inside.ExitCode, 0) << inside.Output;
  EXPECT_NE(inside.Output.find("[  PASSED  ] 1 test"), std::string::npos) << inside.Output;
}

// Two simulated devices on 127.0.0.2 and 127.0.0.3; kvz runs on 127.0.0.1.
class DiscoveryInNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv(kInsideVariable) == nullptr)
      GTEST_SKIP() << "runs inside the namespace DiscoveryMulticast makes";
    ASSERT_TRUE(DeviceA.Start());
    ASSERT_TRUE(DeviceB.Start());
  }

  static TNetIPNode Settings(const char* serial, const char* devType, uint16_t nodeID, const char* ip,
                             const char* mac, bool canChangeIP) {
    TNetIPNode node;
    node.Fserialno = serial;
    node.FDevType = devType;
    node.FNodeID = nodeID;
    node.FIP = ip;
    node.FMask = "255.0.0.0";
    node.FGateway = "127.0.0.1";
    node.Fmac = mac;
    node.FReplyver = 1;
    node.FCanmodifyip = canChangeIP;
    return node;
  }
  static sim::TDiscoveryResponderConfig Device(uint32_t address, uint8_t setNodeIDResult) {
    sim::TDiscoveryResponderConfig config;
    config.Address = address;
    config.SetNodeIDResult = setNodeIDResult;
    return config;
  }

  static TRunResult Kvz(const std::string& arguments) {
    return RunCommand(std::string(KVZ_BINARY_DIR) + "/bin/kvz --bind 127.0.0.1 " + arguments);
  }

  sim::TDiscoveryResponder DeviceA{
      Device(0x7F000002, 0), Settings("SIMA00000001", "KV-DS100", 11, "127.0.0.2", "02000000000A", true)};
  sim::TDiscoveryResponder DeviceB{
      Device(0x7F000003, 3), Settings("SIMB00000002", "KV-IM200", 12, "127.0.0.3", "02000000000B", false)};
};

TEST_F(DiscoveryInNamespace, ScanSetupAndSetNodeID) {
  std::string log =
      std::filesystem::temp_directory_path() / ("kvz-discovery-" + std::to_string(::getpid()) + ".log");
  TRunResult scan = Kvz("--json --log " + log + " discover --seconds 1");
  EXPECT_EQ(scan.ExitCode, 0);
  EXPECT_EQ(
      SortedLines(scan.Output),
      (std::vector<std::string>{
          R"({"nodeid":11,"ip":"127.0.0.2","mask":"255.0.0.0","gateway":"127.0.0.1","mac":"02000000000A",)"
          R"("serial":"SIMA00000001","devtype":"KV-DS100","canchangeip":true,"replyver":1})",
          R"({"nodeid":12,"ip":"127.0.0.3","mask":"255.0.0.0","gateway":"127.0.0.1","mac":"02000000000B",)"
          R"("serial":"SIMB00000002","devtype":"KV-IM200","canchangeip":false,"replyver":1})"}));
  std::stringstream logText;
  logText << std::ifstream(log).rdbuf();
  std::filesystem::remove(log);
  EXPECT_NE(logText.str().find("UDP S:236.6.6.1 5357495443489A01"), std::string::npos);
  EXPECT_NE(logText.str().find("UDP R:127.0.0.3 5357495443489A02"), std::string::npos);

  TRunResult setup =
      Kvz("set-ip --serial SIMA00000001 --devtype KV-DS100 --old-ip 127.0.0.2 --ip 10.9.8.7 "
          "--mask 255.255.0.0 --gateway 10.9.0.1 --mac 02:00:00:00:00:0A --node-id 11");
  EXPECT_EQ(setup.ExitCode, 0);
  EXPECT_EQ(setup.Output, "done\n");
  EXPECT_EQ(DeviceA.Settings().FIP, "10.9.8.7");
  EXPECT_EQ(DeviceA.Settings().FGateway, "10.9.0.1");

  TRunResult renumber = Kvz("set-node-id --serial SIMA00000001 --devtype KV-DS100 42");
  EXPECT_EQ(renumber.ExitCode, 0);
  EXPECT_EQ(renumber.Output, "done\n");
  TRunResult refused = Kvz("set-node-id --serial SIMB00000002 --devtype KV-IM200 43");
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_EQ(refused.Output, "refused 3\n");

  TRunResult rescan = Kvz("discover --seconds 1");
  EXPECT_EQ(rescan.ExitCode, 0);
  EXPECT_EQ(
      SortedLines(rescan.Output),
      (std::vector<std::string>{"12 127.0.0.3 255.0.0.0 127.0.0.1 02000000000B SIMB00000002 KV-IM200 no",
                                "42 10.9.8.7 255.255.0.0 10.9.0.1 02000000000A SIMA00000001 KV-DS100 yes"}));
}

}  // namespace
}  // namespace kvz::discovery
