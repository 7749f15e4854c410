/*
 * Tests the device simulator and the built kvz programs against it. It covers how long the command
 * service remembers answered command IDs under a manual clock, digest checks on downloads into
 * TSimDevice, and parsing of device descriptions, config files and discovery settings. It also
 * covers kvz-devsim starting and stopping on SIGTERM, and the output and exit codes of kvz's
 * device subcommands. Some tests send UDP over loopback through the shared TransferManager bound
 * to the tool address; others call TSimDevice::Execute directly with no network. The program tests
 * fork or popen binaries under KVZ_BINARY_DIR.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/Clock.h"
#include "device/DeviceTransceiver.h"
#include "device/FileParse.h"
#include "device/FileTransceiver.h"
#include "device/MD5Unit.h"
#include "device/ParamTransceiver.h"
#include "sim/DiscoveryService.h"
#include "sim/LoopbackSim.h"
#include "sim/SimConfig.h"

namespace kvz::sim {
namespace {

// A download block of four bytes with this command ID; the device's return code, or -1 without a reply.
int SendBlock(net::TUDPCmdTransfer& engine, uint16_t port, uint16_t cmdID, int packNo) {
  // Packs a transfer block for resource 1001 whose data is "blkN", four bytes for single-digit
  // pack numbers.
  device::TParse_FT_DOWNLOAD_TRANS_S packer;
  packer.FResID = 1001;
  packer.FPackNo = packNo;
  packer.FPackData = "blk" + std::to_string(packNo);
  packer.FPackLen = 4;
  packer.DoPacking();
  net::TUDPCmd cmd;
  cmd.FCmdCode = 0x30;
  cmd.FSubCode = 0x02;
  cmd.FCmdData = packer.FCmdData;
  // The caller picks the command ID, so the test controls when an ID is reused.
  cmd.FCmdID = cmdID;
  cmd.FWantReturn = true;
  // A failed send or a missing reply both count as -1.
  if (!engine.SendCmd(net::kToolTransCode, cmd, port, testing::DeviceIP(1)) || !cmd.FReturnCmd) return -1;
  auto* reply = dynamic_cast<device::TParse_FT_DOWNLOAD_TRANS_R*>(cmd.FReturnCmd->FParse.get());
  return reply != nullptr ? reply->FRetCode : -1;
}

// A repeated request is answered as before without acting twice, but only while a retransmission could
// still come: a later request that reuses the ID (a second run of the tool) is carried out.
TEST(SimCommands, AnAnsweredRequestIsRememberedForAFewSecondsOnly) {
  // The manual clock goes to the command service, so the replay window is stepped without
  // sleeping.
  TManualClock clock;
  testing::TLoopbackSim sim({testing::DeviceIP(1)}, 1, clock);
  // The tool side sends from the address that LoopbackSim reserved together with the port.
  net::TransferManager().SetBindAddress(*ParseIPv4(testing::kToolIP));
  device::TFileTransceiver client(sim.Port(), {150, 600, 600});
  const TBytes content = "blk0blk1blk2";
  // Opens a download of 12 bytes in 4-byte blocks with the content's digest, so the raw blocks
  // sent below continue a real transfer.
  ASSERT_EQ(client.Download_Req(testing::DeviceIP(1), 1001, "f.bin",
                                device::DigestToBytes(device::DigestOfText(content)), 4, 12),
            0);
  // Uses the port's own engine so each block carries the chosen command ID.
  net::TUDPCmdTransfer& engine = *net::TransferManager().GetTransfer(sim.Port());
  struct TCase {
    uint32_t advanceMs;
    uint16_t cmdID;
    int packNo;
    int code;  // 0 accepted; otherwise the device saw a block out of order
  } cases[] = {
      {0, 7, 0, 0},     // block 0
      {1400, 7, 0, 0},  // the same datagram: a retransmission, answered alike, not stored twice
      {0, 7, 1, 0},     // the same ID with other bytes: a new request
      {3001, 7, 1, 5},  // long after: a new request, block 1 again is out of order
      {0, 8, 2, 0},
  };
  // Advances add up: the repeat at 1400 ms is still remembered, but 3001 ms after that the same
  // datagram is carried out again. Block 1 then arrives a second time and is refused as out of
  // order.
  for (const TCase& c : cases) {
    clock.Advance(c.advanceMs);
    // Only zero against nonzero is compared, not the exact code.
    EXPECT_EQ(SendBlock(engine, sim.Port(), c.cmdID, c.packNo) != 0, c.code != 0)
        << "block " << c.packNo << " after " << c.advanceMs << " ms";
  }
}

// Downloads `content` to the device in blocks of 1024 bytes, announcing `digest`; the return code of the end.
int DownloadTo(TSimDevice& device, const TBytes& content, const TBytes& digest) {
  // Packs the message and runs it directly on the device, reading byte 2 of the reply data as the
  // return code; no reply, or a reply of two bytes or fewer, gives -1.
  auto run = [&](uint8_t subCode, net::TBaseParse& packer) {
    packer.DoPacking();
    std::optional<TSimReply> reply = device.Execute(0x30, subCode, packer.FCmdData, 0);
    return reply && reply->Data.size() > 2 ? static_cast<int>(reply->Data[2]) : -1;
  };
  device::TParse_FT_DOWNLOAD_REQ_S request;
  request.FResID = 1001;
  request.FTotalLen = static_cast<uint32_t>(content.size());
  request.FPackLen = 1024;
  request.FMD5Str = digest;
  request.FFileName = "f.bin";
  // The request uses subcode 0x01, blocks use 0x02 and the end uses 0x03; the download stops at
  // the first nonzero code.
  if (int code = run(0x01, request); code != 0) return code;
  // 3000 bytes make blocks 0, 1 and 2 of 1024, 1024 and 952 bytes.
  for (size_t offset = 0; offset < content.size(); offset += 1024) {
    device::TParse_FT_DOWNLOAD_TRANS_S block;
    block.FResID = 1001;
    block.FPackNo = static_cast<int>(offset / 1024);
    block.FPackData = content.substr(offset, 1024);
    block.FPackLen = static_cast<int>(block.FPackData.size());
    if (int code = run(0x02, block); code != 0) return code;
  }
  device::TParse_FT_DOWNLOAD_END_S end;
  end.FResID = 1001;
  return run(0x03, end);
}

// Devices that receive the same file share the work of its digest, yet every file counts only with its own:
// one of the same size that differs in its last byte is refused (4) under the other's digest.
TEST(SimDevice, AReceivedFileCountsOnlyWithTheDigestOfItsOwnBytes) {
  // Both files are 3000 bytes and differ only in the last byte, so only a check over the full
  // content tells them apart.
  const TBytes file(3000, 'a');
  TBytes changed = file;
  changed.back() = 'b';
  const TBytes digest = device::DigestToBytes(device::DigestOfText(file));
  const TBytes changedDigest = device::DigestToBytes(device::DigestOfText(changed));
  struct TCase {
    const TBytes& content;
    const TBytes& announced;
    int code;
  } cases[] = {
      {file, digest, 0},           {file, digest, 0},        {changed, digest, 4},
      {changed, changedDigest, 0}, {file, changedDigest, 4},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Each case uses a fresh device, so a refusal depends only on that device's bytes and
    // announced digest.
    TSimDevice device(TSimDeviceConfig{});
    EXPECT_EQ(DownloadTo(device, cases[i].content, cases[i].announced), cases[i].code) << "case " << i;
    // The resource exists afterwards only when the download ended with 0.
    EXPECT_EQ(device.Resource(1001).has_value(), cases[i].code == 0) << "case " << i;
  }
}

TEST(SimConfig, DeviceDescriptions) {
  // count=3 expands into consecutive addresses, so .250 gives .250 to .252. The online list gains
  // 0, and the prop value is hex bytes. refuse=3@3001 reads the code as hex 0x3001, and ack-only
  // carries no code.
  auto devices = ParseDeviceDescription(
      "127.0.4.250 count=3 type=IM-A online=1,320 prop=65535:9:0A0B refuse=3@3001 ack-only");
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[2].IP, "127.0.4.252");
  EXPECT_EQ(devices[0].DevType, "IM-A");
  EXPECT_EQ(devices[0].Online, (std::set<int>{0, 1, 320}));
  EXPECT_EQ(devices[0].Properties.at({65535, 9}), "\x0A\x0B");
  ASSERT_EQ(devices[0].Faults.size(), 2u);
  EXPECT_EQ(devices[0].Faults[0].Kind, TSimFault::fkRefuse);
  EXPECT_EQ(devices[0].Faults[0].Value, 3);
  EXPECT_EQ(devices[0].Faults[0].Code, 0x3001);
  EXPECT_FALSE(devices[0].Faults[1].Code);

  // Each malformed description must throw TSimConfigError.
  const char* wrong[] = {"",
                         "not-an-ip",
                         "127.0.4.2 refuse",
                         "127.0.4.2 no-ack=3",
                         "127.0.4.2 delay=x",
                         "127.0.4.2 prop=1:2",
                         "127.0.4.2 frobnicate",
                         "127.0.4.2 count=0",
                         "127.0.4.2 dup@30G1",
                         "127.0.4.2 serial=SERIAL1234567",
                         "127.0.4.2 mac=0011223344",
                         "127.0.4.2 mac=00:11:22:33:44:55",
                         "127.0.4.2 node-id=65536",
                         "127.0.4.2 node-id-result=256",
                         "127.0.4.2 mask=255.255.0.0.0",
                         "127.0.4.2 gateway=x",
                         "127.0.4.2 fixed-ip=1"};
  for (const char* description : wrong)
    EXPECT_THROW(ParseDeviceDescription(description), TSimConfigError) << description;

  // The file name carries the process ID so that parallel test runs use different files.
  auto path = std::filesystem::temp_directory_path() / ("kvz-sim-config-" + std::to_string(::getpid()));
  std::ofstream(path) << "# two devices\n127.0.4.2 type=A\n\n127.0.4.3 bogus\n";
  try {
    ReadConfigFile(path.string());
    ADD_FAILURE() << "a wrong line was accepted";
  } catch (const TSimConfigError& error) {
    EXPECT_NE(std::string(error.what()).find("line 4"), std::string::npos) << error.what();
  }
  std::filesystem::remove(path);
}

// Discovery settings as given, and derived from the address where left out, so that count=N gives
// devices that discovery tells apart.
TEST(SimConfig, DiscoverySettings) {
  // Every discovery field is given explicitly; fixed-ip turns the boolean after the gateway to
  // false.
  auto given = ParseDeviceDescription(
      "127.0.4.9 type=KV-DS100 serial=SN0123456789 mac=02aabbccddee node-id=700 mask=255.0.0.0 "
      "gateway=10.0.0.254 fixed-ip node-id-result=3");
  EXPECT_EQ(DiscoverySettingsOf(given[0]),
            (discovery::TNetIPNode{"SN0123456789", "02AABBCCDDEE", "127.0.4.9", "255.0.0.0", "KV-DS100", 700,
                                   1, "10.0.0.254", false, ""}));
  EXPECT_EQ(given[0].Discovery.NodeIDResult, 3);

  auto derived = ParseDeviceDescription("127.0.4.255 count=2 mask=255.255.0.0");
  EXPECT_EQ(DiscoverySettingsOf(derived[0]),
            (discovery::TNetIPNode{"SIM000001279", "027F0004FF00", "127.0.4.255", "255.255.0.0", "SIM-DEVICE",
                                   0x04FF, 1, "127.0.0.1", true, ""}));
  EXPECT_EQ(DiscoverySettingsOf(derived[1]),
            (discovery::TNetIPNode{"SIM000001280", "027F00050000", "127.0.5.0", "255.255.0.0", "SIM-DEVICE",
                                   0x0500, 1, "127.0.0.1", true, ""}));
  EXPECT_EQ(derived[1].Discovery.NodeIDResult, 0);
}

// Runs a program, gives its exit status and what it printed on stdout.
std::pair<int, std::string> RunProgram(const std::string& command) {
  // stderr is discarded, and stdout is read until the program closes it.
  std::string output;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) output.append(buffer, n);
  int status = ::pclose(pipe);
  // An abnormal end, such as death by a signal, gives -1 instead of an exit code.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(DevsimProgram, ServesDevicesAndStopsCleanlyOnSigterm) {
  const uint16_t port = testing::FreeLoopbackPort(20);
  const std::string bin = std::string(KVZ_BINARY_DIR) + "/bin/kvz-devsim";
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // The child sends its stdout into the pipe and execs the simulator; if exec fails it exits with
  // 127.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::execl(bin.c_str(), bin.c_str(), "--port", std::to_string(port).c_str(), "--device",
            "127.0.4.20 type=SIMTYPE", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* lines = ::fdopen(out[0], "r");
  char line[256] = {};
  // Reading the first line blocks until the simulator reports ready, so the client below only
  // starts once devices are served.
  ASSERT_NE(std::fgets(line, sizeof(line), lines), nullptr);
  EXPECT_STREQ(line, "kvz-devsim: 1 devices ready\n");

  net::TransferManager().SetBindAddress(*ParseIPv4(testing::kToolIP));
  device::TParamTransceiver client(port, {200, 1000, 1000});
  EXPECT_EQ(client.GetDevType("127.0.4.20", -1), "SIMTYPE");

  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  // SIGTERM must lead to a normal exit with status 0 and a final "stopped" line.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_NE(std::fgets(line, sizeof(line), lines), nullptr);
  EXPECT_STREQ(line, "kvz-devsim: stopped\n");
  std::fclose(lines);

  // An unknown device option makes the program exit with 2.
  EXPECT_EQ(RunProgram(bin + " --device 127.0.4.21 bogus").first, 2);
}

// kvz's device commands against simulated devices on the default ports, tool side on 127.0.4.1.
TEST(DeviceCommands, OutputAndExitCodes) {
  TSimulator simulator;
  for (const char* description :
       {"127.0.4.2 type=IM-01 online=3 restart=25 prop=65535:9:0A0B", "127.0.4.3 refuse=1@E002 refuse=4@1102",
        "127.0.4.4 refuse=7@E002 refuse=2@E001", "127.0.4.5 no-ack", "127.0.9.2 refuse=5@1101"})
    for (auto& device : ParseDeviceDescription(description)) simulator.AddDevice(std::move(device));
  // The service is built without ports, so it serves the default ports used by the kvz commands.
  simulator.AddService(std::make_unique<TCommandService>());
  std::string error;
  ASSERT_TRUE(simulator.Start(error)) << error;

  // Each case gets this prefix, so the tool side is bound to 127.0.4.1.
  const std::string kvz = std::string(KVZ_BINARY_DIR) + "/bin/kvz --bind 127.0.4.1 ";
  struct TCase {
    std::string Args;
    int Exit;
    std::string Output;
  } cases[] = {
      {"online 127.0.4.2", 0, "online\n"},
      {"online 127.0.4.2 --addr 3", 0, "online\n"},
      {"online 127.0.4.2 --addr 4", 1, "offline\n"},
      {"online 127.0.4.5", 1, "offline\n"},
      {"--json online 127.0.4.2", 0, "{\"ip\":\"127.0.4.2\",\"addr\":0,\"online\":true}\n"},
      {"reboot 127.0.4.2", 0, "restart 25\n"},
      {"reboot 127.0.4.4", 1, "failed\n"},
      {"reset 127.0.4.2", 0, "done\n"},
      {"reset 127.0.4.3", 1, "Failed on reset to factory\n"},
      {"reset 127.0.4.4", 1, "Other error\n"},
      {"reset 127.0.4.5", 1, "Device not online\n"},
      {"devtype 127.0.4.2", 0, "IM-01\n"},
      {"devtype 127.0.4.5", 1, "no reply\n"},
      {"devtype 127.0.9.2", 1, "refused 5\n"},
      {"--json devtype 127.0.9.2", 1,
       "{\"ip\":\"127.0.9.2\",\"addr\":65535,\"error\":\"refused\",\"code\":5}\n"},
      {"prop read 127.0.4.2 9 2", 0, "0A0B\n"},
      {"prop write 127.0.4.2 9 C0FFEE", 0, "done\n"},
      {"prop read 127.0.4.2 9 3", 0, "C0FFEE\n"},
      {"prop write 127.0.4.3 9 00", 1, "refused 4\n"},
      {"prop write 127.0.4.5 9 00", 1, "no reply\n"},
      {"--json prop write 127.0.4.3 9 00", 1,
       "{\"ip\":\"127.0.4.3\",\"addr\":65535,\"prop\":9,\"result\":\"refused\",\"code\":4}\n"},
      {"online 127.0.4.300", 2, ""},
      {"online '127.0.9.2 '", 0, "online\n"},  // blanks in an address are ignored
      {"prop write 127.0.4.2 9 XYZ", 2, ""},
      {"prop write 127.0.4.2 9 " + std::string(512, 'A'), 2, ""},
      {"prop read 127.0.4.2 9 256", 2, ""},
      {"--bind 1.2.3 online 127.0.4.2", 2, ""},
  };
  // Each case runs as its own process, and order matters: the property written as C0FFEE is read
  // back by the next process from the still-running simulator.
  for (const TCase& c : cases) {
    auto [exitCode, output] = RunProgram(kvz + c.Args);
    EXPECT_EQ(exitCode, c.Exit) << c.Args;
    EXPECT_EQ(output, c.Output) << c.Args;
  }
  const std::string bin = std::string(KVZ_BINARY_DIR) + "/bin/kvz";
  // Run without the prefix, this shows that a bind address with a trailing blank is also accepted.
  EXPECT_EQ(RunProgram(bin + " --bind '127.0.9.1 ' online 127.0.9.2"),
            std::make_pair(0, std::string("online\n")));
}

}  // namespace
}  // namespace kvz::sim
