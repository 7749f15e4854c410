/*
 * Drives the built kvz command-line program end to end against simulated devices, checking its
 * exit codes, its stdout in plain and JSON form, and what each device ends up holding. Each test
 * builds a TTransferSim, saves a small project with Save, and runs commands through Kvz, with Bind
 * so the program talks from the simulator's tool address. Exit code 0 means success, 1 means some
 * device failed or is not synchronized, and 2 means the input was refused before anything was
 * sent. Several devices report in no fixed order, so tests sort lines before comparing, and the
 * JSON output of one run feeds --retry-failed of the next.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "TransferFixture.h"
#include "common/FileUtil.h"
#include "transfer/ResTables.h"

namespace kvz::transfer {
namespace {

using testing::SimDevice;
using testing::TTransferSim;

namespace fs = std::filesystem;

// Result of one program run; ExitCode stays -1 when the process did not exit normally.
struct TRun {
  int ExitCode = -1;
  std::string Out, Err;
  // Splits stdout on newlines; getline drops the empty piece after a trailing newline, so "a\nb\n"
  // gives two lines, not three.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream stream(Out);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }
};

// kvz as an installer runs it; devices answer on the real file-transfer port of their own addresses.
class TransferCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh random folder per fixture keeps the stderr file and the saved projects of concurrent
    // test runs apart.
    FFolder = fs::temp_directory_path() / ("kvz-cli-" + NewObjectID());
    fs::create_directories(FFolder);
  }
  void TearDown() override { fs::remove_all(FFolder); }

  // Runs the binary through the shell with stderr redirected to a file, since popen captures only
  // stdout. The pipe is drained to end of file before pclose, so the child never blocks on a full
  // pipe; stderr is read after the process has ended, and a missing file counts as empty.
  TRun Kvz(const std::string& arguments) const {
    const fs::path err = FFolder / "stderr.txt";
    std::string command = std::string(KVZ_BINARY_DIR) + "/bin/kvz " + arguments + " 2>" + err.string();
    TRun run;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.Out.append(buffer, n);
    int status = pclose(pipe);
    // A process killed by a signal has no exit status, so it is reported as -1 and fails every
    // exit code check.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Err = ReadFileBytes(err).value_or("");
    return run;
  }
  // Always writes the same site.pf, so saving again after a change replaces what later commands
  // read.
  std::string Save(TProject& project) const {
    const std::string file = (FFolder / "site.pf").string();
    project.SaveToFile(file);
    return file;
  }
  std::string Bind(const TTransferSim& sim) const { return "--bind " + sim.ToolIP() + " "; }

  fs::path FFolder;
};

TEST_F(TransferCommands, DownloadAllRunsTheChainPerDeviceThenCheckSeesTheChange) {
  // The third device refuses the first request with code 7, which makes it the one failing device
  // of the batch.
  TTransferSim sim({SimDevice(), SimDevice(), SimDevice("refuse=7@3001")}, 100, true);
  std::unique_ptr<TProject> project = testing::SmallProject(sim, 2);
  const std::string file = Save(*project);

  TRun download = Kvz(Bind(sim) + "download " + file + " all");
  // One failed device makes the whole command exit with 1, even though the other units finished.
  EXPECT_EQ(download.ExitCode, 1) << download.Err;
  std::vector<std::string> expected;
  const char* chain[] = {"gateway", "room", "dsnl", "imnl", "intercom", "vres", "imglmap"};
  // Two units times the seven resources of the chain give fourteen done lines.
  for (int unit = 1; unit <= 2; ++unit)
    for (const char* resource : chain)
      expected.push_back(std::to_string(unit) + " " + sim.DeviceIP(unit) + " " + resource + " done");
  // The guard unit's chain ends at its first, refused link.
  expected.push_back("201 " + sim.DeviceIP(3) + " gateway error Request Refuse,Code:7!");
  std::vector<std::string> lines = download.Lines();
  // Only the set of lines is asserted, not the order in which the devices reported.
  std::sort(lines.begin(), lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
  // Rebuilds every table locally and compares it with what device 2 stored, so the content arrived
  // and not just a status line.
  TResTableCache tables(*project);
  for (TResKind kind : kAllResChain)
    EXPECT_EQ(sim.Device(2).Resource(tables.Get(kind, project->IPNodes[1])->ResID)->Data,
              tables.Get(kind, project->IPNodes[1])->Content);
  EXPECT_EQ(download.Err, "");  // no progress bars when stderr is not a terminal

  // All 14 pairs of node and resource must report synchronized; --nodes 1,2 leaves out the failing
  // guard unit, so the exit code is 0.
  TRun check = Kvz(Bind(sim) + "--json check " + file + " all --nodes 1,2");
  EXPECT_EQ(check.ExitCode, 0) << check.Err;
  ASSERT_EQ(check.Lines().size(), 14u);
  EXPECT_NE(check.Lines()[0].find(R"({"node":)"), std::string::npos);
  for (const std::string& line : check.Lines())
    EXPECT_NE(line.find(R"("state":"synchronized","time":")"), std::string::npos) << line;

  // Renaming the first unit's flat changes the monitor name list and so its digest, while nothing
  // is downloaded again.
  project->IPNodes[0].IMNodes()->begin()->Name = "Renamed flat";
  Save(*project);
  TRun changed = Kvz(Bind(sim) + "check " + file + " imnl --nodes 1,2");
  EXPECT_EQ(changed.ExitCode, 1);
  ASSERT_EQ(changed.Lines().size(), 2u);
  std::vector<std::string> states = changed.Lines();
  std::sort(states.begin(), states.end());
  // rfind at position 0 is a prefix test; the rest of the line is not compared.
  EXPECT_EQ(states[0].rfind("1 " + sim.DeviceIP(1) + " imnl unsynchronized 20", 0), 0u) << states[0];
  // The unit's flat is in the name list of every unit of its building.
  EXPECT_EQ(states[1].rfind("2 " + sim.DeviceIP(2) + " imnl unsynchronized 20", 0), 0u) << states[1];
}

TEST_F(TransferCommands, UpgradeAndFirmwareInfo) {
  sim::TSimDeviceConfig device = SimDevice("type=IPG-100 reboot-ms=100 busy-ms=200");
  device.UpgradeVersion = "V3";
  TTransferSim sim({device, SimDevice("type=OTHER")}, 150, true);
  const fs::path package = FFolder / "fw.zip";
  std::ofstream(package, std::ios::binary) << testing::MakeZip(
      {{"upgrade.ini", testing::UpgradeIni("IPG-100", "V3")}, {"fw.bin", TBytes(4000, 'f')}});

  // firmware-info reads only the package, so it needs no --bind and no device.
  TRun info = Kvz("firmware-info " + package.string());
  EXPECT_EQ(info.ExitCode, 0);
  EXPECT_EQ(info.Out, "devtype: IPG-100\nversion: V3\n");

  // Device 1 is listed twice, yet the expected output has one line for it: a repeated address
  // yields a single result.
  TRun upgrade = Kvz(Bind(sim) + "--json upgrade " + package.string() + " --ip " + sim.DeviceIP(1) + "," +
                     sim.DeviceIP(2) + "," + sim.DeviceIP(1));
  // Device 2 reports a type other than the package's, so the batch exits with 1.
  EXPECT_EQ(upgrade.ExitCode, 1) << upgrade.Err;
  std::vector<std::string> lines = upgrade.Lines();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{R"({"ip":")" + sim.DeviceIP(1) + R"(","state":"done"})",
                                             R"({"ip":")" + sim.DeviceIP(2) +
                                                 R"(","state":"error","error":"Invalid device type!"})"}));
  EXPECT_EQ(sim.Device(1).FirmwareVersion(), "V3");
}

TEST_F(TransferCommands, RetryFailedStartsAgainOnlyTheDevicesAnEarlierRunLeftFailed) {
  sim::TSimDeviceConfig good = SimDevice("type=IPG-100 reboot-ms=50 busy-ms=0");
  good.UpgradeVersion = "V3";
  TTransferSim sim({good, SimDevice("type=OTHER"), good}, 170, true);
  std::unique_ptr<TProject> project = testing::SmallProject(sim, 2);
  const std::string file = Save(*project);
  const fs::path package = FFolder / "fw.zip";
  std::ofstream(package, std::ios::binary)
      << testing::MakeZip({{"upgrade.ini", testing::UpgradeIni("IPG-100", "V3")}, {"fw.bin", "f"}});
  const std::string ips = sim.DeviceIP(1) + "," + sim.DeviceIP(2) + "," + sim.DeviceIP(3);

  TRun first =
      Kvz(Bind(sim) + "--json upgrade " + package.string() + " --ip " + ips + " --parallel 1 --pause 0");
  EXPECT_EQ(first.ExitCode, 1) << first.Err;
  ASSERT_EQ(first.Lines().size(), 3u);
  // The JSON lines of the first run become the input that names the devices which failed.
  std::ofstream(FFolder / "upgrade.jsonl") << first.Out;
  // Counts the requests device 1 has seen so far, to prove that the retry sends it nothing more.
  const size_t seen = sim.Device(1).Received().size();
  TRun retry = Kvz(Bind(sim) + "upgrade " + package.string() + " --retry-failed " +
                   (FFolder / "upgrade.jsonl").string());
  EXPECT_EQ(retry.ExitCode, 1) << retry.Err;
  // Without --json the retry prints plain text, and only device 2 appears, failing the same way as
  // before.
  EXPECT_EQ(retry.Lines(), (std::vector<std::string>{sim.DeviceIP(2) + " error Invalid device type!"}));
  EXPECT_EQ(sim.Device(1).Received().size(), seen);

  // The unit that never got its monitor list does not hold the current one; only it is sent again.
  TRun download = Kvz(Bind(sim) + "download " + file + " imnl --nodes 1");
  EXPECT_EQ(download.ExitCode, 0) << download.Err;
  TRun check = Kvz(Bind(sim) + "--json check " + file + " imnl --nodes 1,2");
  // Node 2 still holds an older monitor list, so the check exits with 1 and its JSON marks node 2
  // as not synchronized.
  EXPECT_EQ(check.ExitCode, 1) << check.Err;
  std::ofstream(FFolder / "check.jsonl") << check.Out;
  // Retrying from check output turns the unsynchronized entries into downloads of the named
  // resource; a pause of 20 is accepted here, unlike the pauses refused in the bad-input test.
  TRun again = Kvz(Bind(sim) + "download " + file + " imnl --pause 20 --retry-failed " +
                   (FFolder / "check.jsonl").string());
  EXPECT_EQ(again.ExitCode, 0) << again.Err;
  EXPECT_EQ(again.Lines(), (std::vector<std::string>{"2 " + sim.DeviceIP(2) + " imnl done"}));
  // Nothing failed: nothing to do.
  std::ofstream(FFolder / "clean.jsonl") << R"({"node":1,"ip":"x","resource":"imnl","state":"done"})"
                                         << "\n";
  TRun nothing =
      Kvz(Bind(sim) + "check " + file + " imnl --retry-failed " + (FFolder / "clean.jsonl").string());
  // A file whose every entry is done yields nothing to retry, which is success with no output
  // rather than an error.
  EXPECT_EQ(nothing.ExitCode, 0) << nothing.Err;
  EXPECT_EQ(nothing.Out, "");
}

TEST_F(TransferCommands, BadInputIsRefusedBeforeAnythingIsSent) {
  TTransferSim sim({SimDevice(), SimDevice(), SimDevice()}, 200, true);
  std::unique_ptr<TProject> project = testing::SmallProject(sim, 2);
  const std::string file = Save(*project);
  // Adds a TDSNode with the address "1x" to the second unit; the project still saves, but building
  // that unit's room table fails.
  auto broken = std::make_unique<TDSNode>();
  broken->ID = NewObjectID();
  broken->Addr = "1x";
  project->IPNodes[1].DSNodes()->SortAdd(std::move(broken));
  const std::string brokenFile = (FFolder / "broken.pf").string();
  project->SaveToFile(brokenFile);
  const std::string notZip = (FFolder / "fw.zip").string();
  std::ofstream(notZip) << "not an archive";
  const std::string plain = (FFolder / "plain.txt").string();
  std::ofstream(plain) << "1 127.0.0.1 room error Request No Reply!\n";
  const std::string package = (FFolder / "good.zip").string();
  std::ofstream(package, std::ios::binary)
      << testing::MakeZip({{"upgrade.ini", testing::UpgradeIni("IPG-100", "V3")}});

  // Each case breaks one argument: an unknown resource, a node outside the project, node lists
  // that are not numbers or are empty, a missing or broken project, a package that is not an
  // archive, an address out of range, pauses of 1001, -1 and with a unit suffix, zero parallel
  // workers, and retry files that are plain text, missing, or combined with --nodes.
  const std::string cases[] = {
      "download " + file + " everything",
      "download " + file + " room --nodes 1,99",
      "check " + file + " room --nodes x",
      "check " + file + " room --nodes ''",
      "download " + (FFolder / "missing.pf").string() + " room",
      "download " + brokenFile + " all",  // the second unit's room table cannot be made
      "firmware-info " + notZip,
      "upgrade " + notZip + " --ip " + sim.DeviceIP(1),
      "upgrade " + notZip + " --ip 300.1.1.1",
      "download " + file + " room --pause 1001",
      "check " + file + " room --pause -1",
      "upgrade " + package + " --ip " + sim.DeviceIP(1) + " --pause 5ms",
      "upgrade " + package + " --ip " + sim.DeviceIP(1) + " --parallel 0",
      "download " + file + " room --retry-failed " + plain,
      "download " + file + " room --retry-failed " + (FFolder / "missing.jsonl").string(),
      "download " + file + " room --retry-failed " + plain + " --nodes 1",
      "upgrade " + package + " --ip " + sim.DeviceIP(1) + " --retry-failed " + plain,
  };
  // Every case must exit with 2, print nothing to stdout and exactly one line to stderr, so each
  // refusal is a single message.
  for (const std::string& arguments : cases) {
    TRun run = Kvz(Bind(sim) + arguments);
    EXPECT_EQ(run.ExitCode, 2) << arguments;
    EXPECT_EQ(run.Out, "") << arguments;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << arguments << ": " << run.Err;
  }
  // A file that is not an earlier run's JSON lines is named with the line that is wrong.
  EXPECT_EQ(Kvz("download " + file + " room --retry-failed " + plain).Err,
            "kvz: --retry-failed: " + plain + " line 1: not a JSON object\n");
  // No device got any request, so every check of the input ends before the first request goes out.
  for (int device = 1; device <= 3; ++device) EXPECT_TRUE(sim.Device(device).Received().empty());
}

}  // namespace
}  // namespace kvz::transfer
