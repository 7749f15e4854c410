/*
 * Tests the device clients against a loopback simulator. Each test binds the shared transfer
 * manager to a tool address and starts a simulator from one description per device: an address,
 * then options for its behaviour. Clients then talk to the simulator's port with short timeouts.
 * Asynchronous calls hand back a command whose result is polled with a matching Check…Ret call
 * until it stops giving crWaiting. The file client's download, upload, query and upgrade steps
 * return 0 or a failure code and write lines to the network log. Further tests cover several
 * threads opening shared clients at once and upgrade notices reaching the transceiver that asked
 * for them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/FileUtil.h"
#include "device/DeviceTransceiver.h"
#include "device/FileParse.h"
#include "device/FileTransceiver.h"
#include "device/MD5Unit.h"
#include "device/ParamTransceiver.h"
#include "net/LogUnit.h"
#include "sim/LoopbackSim.h"

namespace kvz::device {
namespace {

using testing::DeviceIP;
using testing::TLoopbackSim;

// Kept small so that the failing cases finish quickly.
const TClientTimeouts kFast{150, 600, 600};

class ClientTest : public ::testing::Test {
 protected:
  // In these tests DeviceIP(1) is the address of the first description, DeviceIP(2) that of the
  // second, and so on.
  void Start(const std::vector<std::string>& descriptions) {
    net::TransferManager().SetBindAddress(*ParseIPv4(testing::kToolIP));
    FSim = std::make_unique<TLoopbackSim>(descriptions);
  }
  uint16_t Port() const { return FSim->Port(); }
  std::unique_ptr<TLoopbackSim> FSim;
};

// Polls every 10 ms until the check gives a final code.
template <class Check>
int PollToEnd(Check check) {
  // 500 polls of 10 ms give up after about five seconds with crWaiting, so a command that never
  // ends shows as a failed expectation instead of a stuck test.
  for (int i = 0; i < 500; ++i) {
    int code = check();
    if (code != crWaiting) return code;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return crWaiting;
}

TEST_F(ClientTest, UtilityCommandsAndTheirResultCodes) {
  Start({"127.0.4.2 online=1 restart=30", "127.0.4.3 refuse=2@E002", "127.0.4.4 no-ack",
         "127.0.4.5 wrong-class", "127.0.4.6 error-ack"});
  TDeviceTransceiver client(Port(), kFast);
  ASSERT_TRUE(client.Open());

  // Each case holds a device, the address asked for, the final code and the online answer. Device
  // 1 replies for addresses 0, 1 and 2 but is online only for the first two.
  struct TCase {
    int Device, Addr;
    int Code;
    bool Online;
  } online[] = {
      {1, 0, crReply, true},
      {1, 1, crReply, true},
      {1, 2, crReply, false},
      {3, 0, crNoAck, false},
      {4, 0, crNoReply, false},  // a reply of another class is final, never
                                 // "waiting" for ever
      {5, 0, crNoReply, false},  // so is an error acknowledgement
  };
  for (const TCase& c : online) {
    std::unique_ptr<TUDPCmd> cmd;
    ASSERT_TRUE(client.ASynCheckDevOnline(DeviceIP(c.Device), c.Addr, cmd));
    bool isOnline = false;
    EXPECT_EQ(PollToEnd([&] { return client.CheckOnlineRet(*cmd, isOnline); }), c.Code) << DeviceIP(c.Device);
    EXPECT_EQ(isOnline, c.Online) << DeviceIP(c.Device) << " addr " << c.Addr;
    // Once the final code has been read, the same command checks as crWaiting again, so each
    // result can be taken only once.
    EXPECT_EQ(client.CheckOnlineRet(*cmd, isOnline), crWaiting);  // the engine has forgotten it
  }

  std::unique_ptr<TUDPCmd> cmd;
  // Passing cmd to a new call replaces the command it held.
  ASSERT_TRUE(client.AsynReboot(DeviceIP(1), 0, cmd));
  int retCode = -1, restartTime = -1;
  EXPECT_EQ(PollToEnd([&] { return client.CheckRebootRet(*cmd, retCode, restartTime); }), crReply);
  EXPECT_EQ(retCode, 0);
  // The reply carries code 0 and the restart time of 30 set by device 1's restart option.
  EXPECT_EQ(restartTime, 30);

  ASSERT_TRUE(client.AsynResetParam(DeviceIP(2), 0, cmd, 0));
  EXPECT_EQ(PollToEnd([&] { return client.CheckResetParamRet(*cmd, retCode); }), crReply);
  // A refusal carried in the reply still ends as crReply; the refusal code 2 comes back in
  // retCode.
  EXPECT_EQ(retCode, 2);
}

TEST_F(ClientTest, ADeviceThatIsOffGivesWaitingThenNoAck) {
  Start({});
  // No devices are described, so nothing answers; the first timeout here is 500.
  TDeviceTransceiver client(Port(), {500, 5000, 25000});
  std::unique_ptr<TUDPCmd> cmd;
  ASSERT_TRUE(client.ASynCheckDevOnline(DeviceIP(7), 0, cmd));
  bool isOnline = true;
  auto start = std::chrono::steady_clock::now();
  // Immediately after sending, the command is still waiting.
  EXPECT_EQ(client.CheckOnlineRet(*cmd, isOnline), crWaiting);
  EXPECT_EQ(PollToEnd([&] { return client.CheckOnlineRet(*cmd, isOnline); }), crNoAck);
  // crNoAck arrives no sooner than about the first timeout; 490 leaves 10 ms of slack for timer
  // granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(490));
}

TEST_F(ClientTest, PropertyReadWriteAndDeviceType) {
  Start({"127.0.4.2 type=IM-01 prop=5:7:0A0B", "127.0.4.3 refuse=9@1102", "127.0.4.4 error-ack"});
  TParamTransceiver client(Port(), kFast);

  EXPECT_EQ(client.GetDevType(DeviceIP(1), -1), "IM-01");
  // A device that answers with an error acknowledgement gives no type at all.
  EXPECT_EQ(client.ReadDevType(DeviceIP(4), -1), std::nullopt);

  std::unique_ptr<TUDPCmd> cmd;
  TBytes data;
  ASSERT_TRUE(client.PropertyValueRead(DeviceIP(1), 0xFFFF, cmd, 0, 18, 2));
  EXPECT_EQ(PollToEnd([&] { return client.CheckPropertyReadRet(*cmd, data); }), crReply);
  // The 18 bytes read back are the 5-character type text padded with 13 blanks.
  EXPECT_EQ(data, "IM-01" + std::string(13, ' '));

  ASSERT_TRUE(client.PropertyValueWrite(DeviceIP(1), 5, cmd, TBytes("\x01\x02\x03", 3), 0, 7));
  EXPECT_EQ(PollToEnd([&] { return client.CheckPropertyWriteRet(*cmd); }), crReply);
  // The simulator keeps the written bytes under 5 and 7, the values passed in the call, so they
  // can be read back directly.
  EXPECT_EQ(FSim->Device(1).Property(5, 7), TBytes("\x01\x02\x03", 3));

  int returnCode = 0;
  ASSERT_TRUE(client.PropertyValueRead(DeviceIP(1), 5, cmd, 0, 2, 99));  // no such property
  EXPECT_EQ(PollToEnd([&] { return client.CheckPropertyReadRet(*cmd, data, &returnCode); }), crRefused);
  // A refusal ends as crRefused and fills the return code when a pointer is given.
  EXPECT_NE(returnCode, 0);

  ASSERT_TRUE(client.PropertyValueWrite(DeviceIP(2), 5, cmd, TBytes(), 0, 7));
  EXPECT_EQ(PollToEnd([&] { return client.CheckPropertyWriteRet(*cmd, &returnCode); }), crRefused);
  // Device 2's configured refusal code, 9, comes back through the pointer.
  EXPECT_EQ(returnCode, 9);

  ASSERT_TRUE(client.PropertyValueWrite(DeviceIP(3), 5, cmd, TBytes(1, 'x'), 0, 7));
  // An error acknowledgement ends as crNoReply, as in the online case.
  EXPECT_EQ(PollToEnd([&] { return client.CheckPropertyWriteRet(*cmd); }), crNoReply);

  // A value whose length does not fit the length byte is refused before anything is sent.
  std::unique_ptr<TUDPCmd> tooLong;
  EXPECT_FALSE(client.PropertyValueWrite(DeviceIP(1), 5, tooLong, TBytes(256, 'x'), 0, 7));
  // The refused call leaves the command pointer empty.
  EXPECT_FALSE(tooLong);
}

// The firmware upgrade starts one worker per device at once, sharing clients nobody opened: each first
// call opens them itself.
TEST(SharedClients, WorkersOpenAnUnopenedClientAtTheSameTime) {
  // This test uses its own address block, and neither client is opened beforehand. Eight threads
  // make their first calls on both clients together, and every thread must still get the right
  // answer.
  net::TransferManager().SetBindAddress(*ParseIPv4("127.0.9.1"));
  TLoopbackSim sim({"127.0.9.2 type=IM-09"});
  TParamTransceiver types(sim.Port(), kFast);
  TFileTransceiver files(sim.Port(), kFast);
  std::atomic<int> typed{0}, asked{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 8; ++i)
    workers.emplace_back([&] {
      typed += types.GetDevType("127.0.9.2", -1) == "IM-09";
      // -1 means that no upgrade result is held for the device.
      asked += files.GetUpgradeResult("127.0.9.2") == -1;
    });
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(typed, 8);
  EXPECT_EQ(asked, 8);
}

class FileClientTest : public ClientTest {
 protected:
  // The log is closed before its file is removed; the file name carries the process id, so
  // separate test processes do not write to the same log.
  void TearDown() override {
    net::CloseLog();
    std::filesystem::remove(LogPath());
  }
  std::string LogPath() const {
    return (std::filesystem::temp_directory_path() / ("kvz-device-log-" + std::to_string(::getpid())))
        .string();
  }
  std::string LogText() const { return ReadFileBytes(LogPath()).value_or(""); }

  // The whole download dialogue, as the download worker runs it; the last code that is not 0.
  int Download(TFileTransceiver& client, int device, int resID, const TBytes& file) {
    // The request carries the whole file's digest, a block size of 1024 and the total size. Each
    // 1024-byte piece is then sent with its index counted from 0; for 5000 bytes that is blocks 0
    // to 4, the last one 904 bytes long.
    TBytes md5 = DigestToBytes(DigestOfText(file));
    if (int code = client.Download_Req(DeviceIP(device), resID, "Room.csv", md5, 1024,
                                       static_cast<uint32_t>(file.size())))
      return code;
    for (size_t at = 0, block = 0; at < file.size(); at += 1024, ++block) {
      TBytes piece = file.substr(at, 1024);
      if (int code = client.Download_Trans(DeviceIP(device), resID, piece, static_cast<int>(piece.size()),
                                           static_cast<int>(block)))
        return code;
    }
    return client.Download_End(DeviceIP(device), resID);
  }
  static TBytes File(size_t size) {
    TBytes file;
    // Fills the buffer with a pattern that changes from each byte to the next, so a block stored
    // twice or out of place would break the comparison.
    for (size_t i = 0; i < size; ++i) file.push_back(static_cast<char>(i * 31 + i / 7));
    return file;
  }
};

TEST_F(FileClientTest, DownloadThenQuery) {
  Start({"127.0.4.2 drop-ack=1@3002"});  // the first block is sent twice and must be stored once
  ASSERT_TRUE(net::OpenLog(LogPath()));
  TFileTransceiver client(Port(), kFast);
  ASSERT_TRUE(client.Open());
  const TBytes file = File(5000);
  EXPECT_EQ(Download(client, 1, 1001, file), 0);

  // The simulator's stored resource must hold every byte exactly once, together with the name sent
  // in the request.
  std::optional<sim::TSimResource> stored = FSim->Device(1).Resource(1001);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Data, file);
  EXPECT_EQ(stored->FileName, "Room.csv");

  TDateTime time;
  TBytes md5;
  EXPECT_EQ(client.QueryRes(DeviceIP(1), 1001, time, md5), 0);
  EXPECT_EQ(md5, DigestToBytes(DigestOfText(file)));
  // The time comes back as a TDateTime; converting it back must give the value the simulator
  // stored.
  EXPECT_EQ(DateTimeToResTime(time), stored->Time);
  EXPECT_EQ(client.QueryRes(DeviceIP(1), 1002, time, md5), 1);  // not held

  std::string log = LogText();
  // Log lines start with two blanks and the device address and end in CR LF.
  EXPECT_NE(log.find("  " + DeviceIP(1) + " upgrade req return:0\r\n"), std::string::npos);
  EXPECT_NE(log.find("  " + DeviceIP(1) + " upgrade trans return:0\r\n"), std::string::npos);
  EXPECT_NE(log.find("  " + DeviceIP(1) + " upgrade end return:0\r\n"), std::string::npos);
}

TEST_F(FileClientTest, RefusalsAndFailuresGiveTheirCodesAndLogLines) {
  Start({"127.0.4.2 refuse=3@3001", "127.0.4.3 ack-only@3003", "127.0.4.4 error-ack@3002", "127.0.4.5 no-ack",
         "127.0.4.6 drop-in=1@3002"});
  ASSERT_TRUE(net::OpenLog(LogPath()));
  TFileTransceiver client(Port(), kFast);
  ASSERT_TRUE(client.Open());
  const TBytes file = File(100);
  // Each case holds a device, the code Download returns and the log line it must leave. Device 4
  // sends no acknowledgement, so its very first step fails to send. Device 5 loses one block, and
  // the block is sent again.
  struct TCase {
    int Device, Code;
    const char* Line;
  } cases[] = {
      {1, 3, " upgrade req return:3"},
      {2, kFileSendFail, " upgrade trans send fail"},  // the end step logs as "trans"
      {3, kFileNoReply, " upgrade trans no reply"},
      {4, kFileSendFail, " upgrade req send fail"},
      {5, 0, " upgrade end return:0"},  // a lost block is sent again and goes through
  };
  for (const TCase& c : cases) EXPECT_EQ(Download(client, c.Device, 7, file), c.Code) << DeviceIP(c.Device);
  std::string log = LogText();
  for (const TCase& c : cases)
    EXPECT_NE(log.find("  " + DeviceIP(c.Device) + c.Line + "\r\n"), std::string::npos) << c.Line << "\n"
                                                                                        << log;
  // Cancel succeeds on device 1, which answers, but fails on device 4, which acknowledges nothing.
  EXPECT_TRUE(client.Download_Cancel(DeviceIP(1), 7));
  EXPECT_FALSE(client.Download_Cancel(DeviceIP(4), 7));
}

TEST_F(FileClientTest, AMismatchingFileIsRefusedAtTheEnd) {
  Start({"127.0.4.2"});
  TFileTransceiver client(Port(), kFast);
  const TBytes file = File(3000);
  // The digest is taken from other text, so the file's own blocks cannot match it at the end.
  TBytes wrongDigest = DigestToBytes(DigestOfText("other"));
  ASSERT_EQ(client.Download_Req(DeviceIP(1), 5, "a.bin", wrongDigest, 1024, 3000), 0);
  for (int block = 0; block < 3; ++block)
    ASSERT_EQ(client.Download_Trans(DeviceIP(1), 5, file.substr(block * 1024, 1024),
                                    static_cast<int>(file.substr(block * 1024, 1024).size()), block),
              0);
  EXPECT_NE(client.Download_End(DeviceIP(1), 5), 0);
  // After the refused end, the simulator holds no resource 5.
  EXPECT_FALSE(FSim->Device(1).Resource(5));
  // Blocks out of order are refused.
  ASSERT_EQ(client.Download_Req(DeviceIP(1), 5, "a.bin", wrongDigest, 1024, 3000), 0);
  EXPECT_NE(client.Download_Trans(DeviceIP(1), 5, file, 1024, 1), 0);
}

TEST_F(FileClientTest, FirmwareUpgradeWithNoticesForTwoDevices) {
  Start({"127.0.4.2 upgrade-version=V2.0 reboot-ms=200 busy-ms=300",
         "127.0.4.3 reboot-ms=100 upgrade-result=6"});
  // Both transceivers share one port, but only worker asks for the results of its devices.
  TFileTransceiver worker(Port(), kFast), otherWindow(Port(), kFast);
  ASSERT_TRUE(worker.Open() && otherWindow.Open());
  const TBytes firmware = File(2500);
  const TBytes md5 = DigestToBytes(DigestOfText(firmware));
  for (int device : {1, 2}) {
    ASSERT_EQ(Download(worker, device, 0, firmware), 0);
    worker.ClearUpgradeResult(DeviceIP(device));
    ASSERT_TRUE(worker.Upgrade_Reboot(DeviceIP(device), 0, md5, 1024, 2500));
  }
  EXPECT_FALSE(worker.Upgrade_Reboot(DeviceIP(1), 0, md5, 1024, 2499));  // not the firmware it holds

  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // both notices have arrived
  // Another transceiver draining the queue first does not take the notices away.
  EXPECT_EQ(otherWindow.GetUpgradeResult("127.0.4.99"), -1);
  // Device 2 reports 6, the value from its upgrade-result option, and device 1 reports 0; a second
  // read for device 1 gives -1, so each notice is taken only once.
  EXPECT_EQ(worker.GetUpgradeResult(DeviceIP(2)), 6);
  EXPECT_EQ(worker.GetUpgradeResult(DeviceIP(1)), 0);
  EXPECT_EQ(worker.GetUpgradeResult(DeviceIP(1)), -1);

  TBytes installedMD5;
  uint32_t size = 0;
  std::string version;
  int retCode = -1;
  ASSERT_TRUE(worker.Upgrade_Check(DeviceIP(1), 0, installedMD5, size, version, retCode));
  // Upgrade_Check succeeds while the device is still busy, giving retCode 1.
  EXPECT_EQ(retCode, 1);  // still busy
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(worker.Upgrade_Check(DeviceIP(1), 0, installedMD5, size, version, retCode));
  EXPECT_EQ(retCode, 0);
  EXPECT_EQ(version, "V2.0");
  EXPECT_EQ(size, 2500u);
  // Once it is no longer busy, the device reports the version from its option and the size and
  // digest of the firmware that was sent.
  EXPECT_EQ(installedMD5, md5);
}

TEST_F(FileClientTest, UploadReadsAStoredResourceBack) {
  Start({"127.0.4.2"});
  TFileTransceiver client(Port(), kFast);
  const TBytes file = File(300);
  ASSERT_EQ(Download(client, 1, 1014, file), 0);
  std::string name;
  TBytes md5;
  int packLen = 0;
  uint32_t total = 0;
  // Gives back the stored resource's name, digest, block length and total size.
  ASSERT_TRUE(client.Upload_Req(DeviceIP(1), 1014, name, md5, packLen, total));
  EXPECT_EQ(name, "Room.csv");
  EXPECT_EQ(total, 300u);
  ASSERT_GT(packLen, 0);
  TBytes received;
  // Each block asks for at most packLen bytes and the last one for the remainder: with 300 bytes
  // and a packLen of 128, blocks 0 to 2 would ask for 128, 128 and 44.
  for (int block = 0; static_cast<uint32_t>(block * packLen) < total; ++block) {
    TBytes piece;
    int length = 0;
    int expected = std::min<int>(packLen, static_cast<int>(total) - block * packLen);
    ASSERT_TRUE(client.Upload_Trans(DeviceIP(1), 1014, piece, length, expected, block));
    received += piece;
  }
  EXPECT_EQ(received, file);
  EXPECT_TRUE(client.Upload_End(DeviceIP(1), 1014, 0));
  EXPECT_TRUE(client.Upload_Cancel(DeviceIP(1), 1014));
  // A resource the device does not hold makes the request fail.
  EXPECT_FALSE(client.Upload_Req(DeviceIP(1), 4444, name, md5, packLen, total));
}

}  // namespace
}  // namespace kvz::device
