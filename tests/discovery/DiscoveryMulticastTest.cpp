// Discovery over real multicast, as a user runs it: the test makes a network namespace of its own (loopback
// up, multicast on, a route for 224.0.0.0/4), starts kvz-devsim --discovery inside it and drives the
// simulated devices with the kvz discovery commands, run inside it too.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/CodePage.h"
#include "support/NetNamespace.h"

namespace kvz::discovery {
namespace {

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

// kvz-devsim running inside the namespace until the test ends; `Ready` is its first line on stdout.
class TDevsim {
 public:
  TDevsim(const TNetNamespace& space, const std::vector<std::string>& arguments) {
    int out[2];
    if (::pipe(out) != 0) return;
    // ip netns exec replaces itself with the program, so the child is kvz-devsim itself.
    std::vector<std::string> command{"ip", "netns", "exec", space.Name(), KVZ_BINARY_DIR "/bin/kvz-devsim"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    FChild = ::fork();
    if (FChild == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    FOutput = ::fdopen(out[0], "r");
    char line[256] = {};
    if (FChild > 0 && std::fgets(line, sizeof(line), FOutput) != nullptr) FReady = line;
  }
  ~TDevsim() { Stop(); }
  TDevsim(const TDevsim&) = delete;
  TDevsim& operator=(const TDevsim&) = delete;

  const std::string& Ready() const { return FReady; }
  // SIGTERM; true when the program then ended on its own with exit code 0.
  bool Stop() {
    if (FChild <= 0) return false;
    ::kill(FChild, SIGTERM);
    int status = 0;
    ::waitpid(FChild, &status, 0);
    FChild = -1;
    if (FOutput != nullptr) std::fclose(FOutput);
    FOutput = nullptr;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t FChild = -1;
  FILE* FOutput = nullptr;
  std::string FReady;
};

// kvz on 127.0.0.1; simulated devices on 127.0.0.2 and up: two described in full, two (count=2) with the
// settings the simulator derives from their addresses.
TEST(DiscoveryMulticast, KvzScansSetsUpAndRenumbersTheDevicesOfKvzDevsim) {
  TNetNamespace space;
  if (!space.Created())
    GTEST_SKIP() << "cannot create a network namespace (needs root): multicast not tested";
  ASSERT_TRUE(space.Ready()) << "loopback of the namespace could not be set up for multicast";
  TDevsim devsim(space, {"--discovery", "--device",
                         "127.0.0.2 type=KV-DS100 serial=SIMA00000001 mac=02000000000A node-id=11 "
                         "mask=255.0.0.0 gateway=127.0.0.1",
                         "--device",
                         "127.0.0.3 type=KV-IM200 serial=SIMB00000002 mac=02000000000B node-id=12 "
                         "mask=255.0.0.0 gateway=127.0.0.1 fixed-ip node-id-result=3",
                         "--device", "127.0.0.4 count=2"});
  ASSERT_EQ(devsim.Ready(), "kvz-devsim: 4 devices ready\n");
  auto kvz = [&](const std::string& arguments) {
    return RunCommand(space.Exec() + KVZ_BINARY_DIR + "/bin/kvz --bind 127.0.0.1 " + arguments);
  };

  std::string log =
      std::filesystem::temp_directory_path() / ("kvz-discovery-" + std::to_string(::getpid()) + ".log");
  TRunResult scan = kvz("--json --log " + log + " discover --seconds 1");
  EXPECT_EQ(scan.ExitCode, 0);
  EXPECT_EQ(
      SortedLines(scan.Output),
      (std::vector<std::string>{
          R"({"nodeid":11,"ip":"127.0.0.2","mask":"255.0.0.0","gateway":"127.0.0.1","mac":"02000000000A",)"
          R"("serial":"SIMA00000001","devtype":"KV-DS100","canchangeip":true,"replyver":1})",
          R"({"nodeid":12,"ip":"127.0.0.3","mask":"255.0.0.0","gateway":"127.0.0.1","mac":"02000000000B",)"
          R"("serial":"SIMB00000002","devtype":"KV-IM200","canchangeip":false,"replyver":1})",
          R"({"nodeid":4,"ip":"127.0.0.4","mask":"255.255.255.0","gateway":"127.0.0.1","mac":"027F00000400",)"
          R"("serial":"SIM000000004","devtype":"SIM-DEVICE","canchangeip":true,"replyver":1})",
          R"({"nodeid":5,"ip":"127.0.0.5","mask":"255.255.255.0","gateway":"127.0.0.1","mac":"027F00000500",)"
          R"("serial":"SIM000000005","devtype":"SIM-DEVICE","canchangeip":true,"replyver":1})"}));
  std::stringstream logText;
  logText << std::ifstream(log).rdbuf();
  std::filesystem::remove(log);
  EXPECT_NE(logText.str().find("UDP S:236.6.6.1 5357495443489A01"), std::string::npos);
  EXPECT_NE(logText.str().find("UDP R:127.0.0.3 5357495443489A02"), std::string::npos);

  TRunResult setup =
      kvz("set-ip --serial SIMA00000001 --devtype KV-DS100 --old-ip 127.0.0.2 --ip 10.9.8.7 "
          "--mask 255.255.0.0 --gateway 10.9.0.1 --mac 02:00:00:00:00:0A --node-id 11");
  EXPECT_EQ(setup.ExitCode, 0);
  EXPECT_EQ(setup.Output, "done\n");

  TRunResult renumber = kvz("set-node-id --serial SIMA00000001 --devtype KV-DS100 42");
  EXPECT_EQ(renumber.ExitCode, 0);
  EXPECT_EQ(renumber.Output, "done\n");
  TRunResult refused = kvz("set-node-id --serial SIMB00000002 --devtype KV-IM200 43");
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_EQ(refused.Output, "refused 3\n");

  TRunResult rescan = kvz("discover --seconds 1");
  EXPECT_EQ(rescan.ExitCode, 0);
  EXPECT_EQ(SortedLines(rescan.Output),
            (std::vector<std::string>{
                "12 127.0.0.3 255.0.0.0 127.0.0.1 02000000000B SIMB00000002 KV-IM200 no",
                "4 127.0.0.4 255.255.255.0 127.0.0.1 027F00000400 SIM000000004 SIM-DEVICE yes",
                "42 10.9.8.7 255.255.0.0 10.9.0.1 02000000000A SIMA00000001 KV-DS100 yes",
                "5 127.0.0.5 255.255.255.0 127.0.0.1 027F00000500 SIM000000005 SIM-DEVICE yes"}));
  EXPECT_TRUE(devsim.Stop()) << "kvz-devsim did not end cleanly on SIGTERM";
}

// A computer whose only interface is loopback, without a route for the group: there is no address to
// search from and every request is refused. The commands say so on stderr and fail at once, instead of
// reporting an empty scan as success or waiting out the answer time.
TEST(DiscoveryMulticast, RequestsTheNetworkRefusesFailAtOnce) {
  TNetNamespace space(false);
  if (!space.Created())
    GTEST_SKIP() << "cannot create a network namespace (needs root): multicast not tested";
  ASSERT_TRUE(space.Ready());
  struct TCase {
    const char* Arguments;
    const char* Output;
  };
  const TCase cases[] = {
      {"discover --seconds 0", ""},
      {"set-ip --serial S1 --devtype T --old-ip 127.0.0.2 --ip 127.0.0.9 --mask 255.0.0.0 --gateway "
       "127.0.0.1",
       "no answer\n"},
      {"set-node-id --serial S1 --devtype T 42", "no answer\n"},
  };
  for (const TCase& c : cases) {
    auto started = std::chrono::steady_clock::now();
    // stderr first, then the command's plain line on stdout
    TRunResult result = RunCommand(space.Exec() + KVZ_BINARY_DIR + "/bin/kvz " + c.Arguments + " 2>&1");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.Arguments;
    EXPECT_EQ(result.ExitCode, 1) << c.Arguments;
    EXPECT_THAT(result.Output, testing::StartsWith("kvz: ")) << c.Arguments;
    EXPECT_THAT(result.Output, testing::HasSubstr(" could not be sent to 236.6.6.1")) << c.Arguments;
    EXPECT_THAT(result.Output, testing::EndsWith(std::string(")\n") + c.Output)) << c.Arguments;
  }
}

}  // namespace
}  // namespace kvz::discovery
