/*
 * Exercises firmware package checking and the firmware upgrade worker against simulated devices.
 * The FirmUpgrade fixture writes zip packages into a per-test folder and prepares one
 * TFirmDownloadThread per device through a shared TFirmDownloadManager with fast timings; RunAll
 * then starts them together and waits until none is running. Tests compare each downloader's State
 * and ErrorStr with what the simulated device received and stored. A TManualClock lets one test
 * pass a long time bound by advancing the clock instead of waiting, and UpgradeCheckFailure is
 * tested alone as the verdict on a device's version report.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>

#include "TransferFixture.h"
#include "common/Clock.h"
#include "common/FileUtil.h"
#include "lang/AppLanguageUnit.h"
#include "transfer/FirmDownloader.h"

namespace kvz::transfer {
namespace {

using testing::MakeZip;
using testing::SimDevice;
using testing::TTransferSim;
using testing::UpgradeIni;
using testing::WaitFor;

namespace fs = std::filesystem;

// Fast pauses, so that a busy phase and a row of unanswered checks take a fraction of a second.
const TFirmTimings kFastTimings{20, 50, 2000, 6};

class FirmUpgrade : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = fs::temp_directory_path() / ("kvz-firm-" + NewObjectID());
    fs::create_directories(FFolder);
  }
  void TearDown() override { fs::remove_all(FFolder); }

  fs::path WriteFile(const std::string& name, const TBytes& bytes) {
    fs::path file = FFolder / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  // Fills the payload with k*31 cut to a byte, so the bytes vary and a dropped or reordered block
  // would change the content; each call overwrites the same firmware.zip.
  fs::path Package(const std::string& devType, const std::string& version, size_t payload = 5000) {
    TBytes firmware(payload, '\0');
    for (size_t k = 0; k < payload; ++k) firmware[k] = static_cast<char>(k * 31);
    return WriteFile("firmware.zip",
                     MakeZip({{"rootfs.bin", firmware}, {"cfg/upgrade.ini", UpgradeIni(devType, version)}}));
  }

  // Sets up one worker as a window would; the file client is created on first use and then shared
  // by every worker of the test, while each worker gets its own parameter client.
  TFirmDownloadThread& Prepare(const TTransferSim& sim, int device, const fs::path& package,
                               const std::string& devType, const std::string& version) {
    TFirmDownloadThread& thread = FManager.CreateNew(kFastTimings, 0);
    TFirmDownloader& downloader = thread.Downloader();
    downloader.SetFirmFile(package);
    downloader.FIP = sim.DeviceIP(device);
    downloader.FRefID = "node " + std::to_string(device);
    downloader.FTransceiver = FClient ? FClient : (FClient = sim.FileClient());
    downloader.FParamTransceiver = sim.ParamClient();
    downloader.FDevType = devType;
    downloader.FFirmversion = version;
    return thread;
  }
  // Returns what WaitFor reports for the condition that no worker of the manager is still running.
  bool RunAll() {
    FManager.StartAll();
    return WaitFor([&] {
      for (const auto& thread : FManager)
        if (thread->IsRunning()) return false;
      return true;
    });
  }

  fs::path FFolder;
  TFirmDownloadManager FManager;
  std::shared_ptr<device::TFileTransceiver> FClient;
};

TEST_F(FirmUpgrade, PackageCheckReadsUpgradeIniAnywhereAndExtractsNothing) {
  // Among the invalid cases the header lines must match exactly: a blank before or after a header,
  // an empty device type, or a version header with no line after it all fail, as does an
  // upgrade.ini padded with 70000 blanks.
  struct TCase {
    const char* What;
    TBytes Archive;
    bool Valid;
    const char* DevType;
    const char* Version;
  } cases[] = {
      {"at the root", MakeZip({{"upgrade.ini", UpgradeIni("IPG-100", "V2.1")}}), true, "IPG-100", "V2.1"},
      {"in a sub-folder", MakeZip({{"a/b/upgrade.ini", UpgradeIni("IPG-100", "V2.1")}}), true, "IPG-100",
       "V2.1"},
      {"named in capitals", MakeZip({{"UPGRADE.INI", UpgradeIni("GL", "1")}}), true, "GL", "1"},
      {"LF and CR line breaks", MakeZip({{"upgrade.ini", "[DEVICE TYPE]\nA\r[FIREWARE VER]\rB"}}), true, "A",
       "B"},
      {"the last header wins", MakeZip({{"upgrade.ini", UpgradeIni("A", "1") + UpgradeIni("B", "2")}}), true,
       "B", "2"},
      // Entry names that would leave an extraction folder are harmless: nothing is extracted.
      {"with escaping entries",
       MakeZip({{"../../evil.sh", "x"}, {"/abs/evil", "y"}, {"upgrade.ini", UpgradeIni("A", "1")}}), true,
       "A", "1"},
      {"without a version", MakeZip({{"upgrade.ini", "[DEVICE TYPE]\r\nIPG-100\r\n"}}), false, "", ""},
      {"version header on the last line",
       MakeZip({{"upgrade.ini", "[DEVICE TYPE]\r\nA\r\n[FIREWARE VER]\r\n"}}), false, "", ""},
      {"an empty device type", MakeZip({{"upgrade.ini", "[DEVICE TYPE]\r\n\r\n[FIREWARE VER]\r\n1"}}), false,
       "", ""},
      {"headers with blanks", MakeZip({{"upgrade.ini", " [DEVICE TYPE]\r\nA\r\n[FIREWARE VER] \r\n1"}}),
       false, "", ""},
      {"without upgrade.ini", MakeZip({{"upgrade.txt", UpgradeIni("A", "1")}}), false, "", ""},
      {"an oversized upgrade.ini", MakeZip({{"upgrade.ini", UpgradeIni("A", "1") + TBytes(70000, ' ')}}),
       false, "", ""},
      {"not a zip archive", "PK\x03\x04 this is not an archive", false, "", ""},
      {"an empty file", "", false, "", ""},
  };
  // A temporary folder of this test alone, so files other tests create meanwhile do not count.
  const fs::path temporary = FFolder / "tmp";
  fs::create_directories(temporary);
  // A pointer from getenv may be overwritten by a later setenv, so the old value is copied into
  // restore before TMPDIR changes.
  const char* previous = std::getenv("TMPDIR");
  const std::string restore = previous != nullptr ? previous : "";
  ::setenv("TMPDIR", temporary.c_str(), 1);
  for (const TCase& c : cases) {
    // The check from memory and the check from a file must agree on verdict, device type, version
    // and problem text for every case.
    TFirmwareCheck fromBytes = CheckFirmwareBytes(c.Archive);
    TFirmwareCheck fromFile = CheckFirmwarePackage(WriteFile("package.zip", c.Archive));
    for (const TFirmwareCheck& check : {fromBytes, fromFile}) {
      EXPECT_EQ(check.Valid, c.Valid) << c.What << ": " << check.Problem;
      EXPECT_EQ(check.DevType, c.DevType) << c.What;
      EXPECT_EQ(check.Version, c.Version) << c.What;
      // A valid check carries no problem text, and an invalid one always carries some.
      EXPECT_EQ(check.Problem.empty(), c.Valid) << c.What;
    }
  }
  EXPECT_FALSE(CheckFirmwarePackage(FFolder / "missing.zip").Valid);
  // Nothing appeared in the private TMPDIR, so checking a package writes no temporary extraction.
  EXPECT_TRUE(fs::is_empty(temporary));
  if (previous != nullptr)
    ::setenv("TMPDIR", restore.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  // The entry named ../../evil.sh did not land beside the test folder either.
  EXPECT_FALSE(fs::exists(FFolder / ".." / "evil.sh"));
}

TEST_F(FirmUpgrade, AFullUpgradeThroughTheBusyPhase) {
  sim::TSimDeviceConfig busy = SimDevice("type=IPG-100 version=V1 reboot-ms=150 busy-ms=400");
  busy.UpgradeVersion = "V2.1";
  sim::TSimDeviceConfig spelledOut = busy;
  spelledOut.UpgradeVersion = "IPG-100 V2.1";  // the device type, a blank and the version also match
  TTransferSim sim({busy, spelledOut});
  fs::path package = Package("IPG-100", "V2.1", 3000);
  // Both devices get the same package file.
  TFirmDownloadThread& first = Prepare(sim, 1, package, "IPG-100", "V2.1");
  Prepare(sim, 2, package, "IPG-100", "V2.1");
  EXPECT_EQ(first.Downloader().TotalStep(), 8);  // the package is measured when the upgrade starts
  // HasRunning looks a worker up by its FRefID and is false before StartAll, even though the
  // thread already exists.
  EXPECT_TRUE(FManager.HasRunning("node 1") == false);

  FManager.StartAll();
  // Right after StartAll the worker for "node 1" counts as running.
  EXPECT_TRUE(FManager.HasRunning("node 1"));
  std::set<int> seen;
  // The window reads the progress while the worker measures the package and moves on.
  int lastPercent = 0;
  // Polls the first worker until it ends, recording each state it sees and checking that the
  // percentage never falls and never passes 100.
  ASSERT_TRUE(WaitFor([&] {
    seen.insert(first.Downloader().State());
    const int percent = first.Downloader().TransPercent();
    EXPECT_GE(percent, lastPercent);
    EXPECT_LE(percent, 100);
    lastPercent = percent;
    return !first.IsRunning();
  }));
  // Then the worker of the second device is awaited as well.
  ASSERT_TRUE(RunAll());
  for (const auto& thread : FManager)
    EXPECT_EQ(thread->Downloader().State(), fdsDone)
        << thread->Downloader().FIP << ": " << thread->Downloader().ErrorStr();
  // Both the reboot wait and the version check were observed, so the upgrade passed through them
  // instead of ending early.
  EXPECT_TRUE(seen.count(fdsRebootWait) && seen.count(fdsCheckVersion));
  EXPECT_EQ(first.Downloader().TransPercent(), 100);
  EXPECT_GT(sim.Received(1, 0x3012), 1);  // asked again while the device was busy
  const TBytes sent = *ReadFileBytes(package);
  // The device stores the package unchanged as resource 0, under the name part of its path.
  EXPECT_EQ(sim.Device(1).Resource(0)->Data, sent);
  EXPECT_EQ(sim.Device(1).Resource(0)->FileName, "firmware.zip");
  EXPECT_EQ(sim.Device(1).FirmwareVersion(), "V2.1");
  EXPECT_FALSE(FManager.HasRunning("node 1"));
}

TEST_F(FirmUpgrade, EveryFailureEndsWithItsText) {
  struct TCase {
    const char* Device;  // simulator words; "none" for an address where nothing answers
    const char* Text;
    bool Sent;  // whether the package reached the device
  } cases[] = {
      {"none", "Device offline", false},
      {"type=ipg-100", "Invalid device type!", false},
      {"refuse=3@3001", "Request Refuse,Code:3!", false},
      {"refuse=2@3002", "Trans Break,Code:2!", false},
      {"refuse=4@3003", "End Trans,Code:4!", false},
      {"refuse=1@3011", "Reboot error!", true},
      {"refuse=5@3012", "Upgrade Fail!", true},
      {"no-ack@3012", "Check Version Fail", true},
      // A device that never sends its notice is asked after the bound, and then the check decides.
      {"reboot-ms=600000 busy-ms=0 no-ack@3012", "Check Version Fail", true},
      // The notice's own code does not decide; the device still runs its old version.
      {"upgrade-result=3", "Upgrade Fail,invalid version!", true},
      {"version=V2.1 upgrade-result=3", "Upgrade Fail,length error!", true},
  };
  std::vector<sim::TSimDeviceConfig> devices;
  for (const TCase& c : cases) {
    std::string words = c.Device == std::string("none") ? "" : c.Device;
    // Every device starts as IPG-100 with a quick reboot and no busy phase, then the case's words
    // are added; "type=ipg-100" still fails, so the later word takes effect and the type
    // comparison is case-sensitive.
    devices.push_back(SimDevice("type=IPG-100 reboot-ms=50 busy-ms=0 " + words));
  }
  TTransferSim sim(devices);
  fs::path package = Package("IPG-100", "V2.1");
  for (size_t i = 0; i < std::size(cases); ++i) {
    TFirmDownloadThread& thread = Prepare(sim, static_cast<int>(i) + 1, package, "IPG-100", "V2.1");
    // The simulated device at this position stays unused; the worker is pointed at LoopbackIP(250)
    // instead.
    if (std::string(cases[i].Device) == "none") thread.Downloader().FIP = testing::LoopbackIP(250);
  }
  ASSERT_TRUE(RunAll());
  for (size_t i = 0; i < std::size(cases); ++i) {
    // FManager[i] is the worker created i-th, matching case i and device i+1.
    const TFirmDownloader& downloader = FManager[i].Downloader();
    EXPECT_EQ(downloader.State(), fdsError) << cases[i].Device;
    EXPECT_EQ(downloader.ErrorStr(), cases[i].Text) << cases[i].Device;
    // Failures before or during the transfer leave no resource 0, while failures from the reboot
    // onward come after the package was stored.
    EXPECT_EQ(sim.Device(static_cast<int>(i) + 1).Resource(0).has_value(), cases[i].Sent) << cases[i].Device;
  }
}

TEST_F(FirmUpgrade, AnEmptyOrUnreadablePackageFailsBeforeAnythingIsSent) {
  TTransferSim sim({SimDevice("type=IPG-100"), SimDevice("type=IPG-100")});
  Prepare(sim, 1, WriteFile("empty.zip", ""), "IPG-100", "V2.1");
  // An empty file and a path that does not exist fail alike at loading.
  Prepare(sim, 2, FFolder / "vanished.zip", "IPG-100", "V2.1");
  ASSERT_TRUE(RunAll());
  for (int device = 1; device <= 2; ++device) {
    EXPECT_EQ(FManager[device - 1].Downloader().ErrorStr(), "Failed on load firmware!");
    // Not even the opening request reached either device.
    EXPECT_TRUE(sim.Device(device).Received().empty());
  }
}

// Block numbers are 16-bit: a package over 64 MiB is refused before anything is sent, and only the bound
// (plus one byte) of it is read. A sparse file stands for a large package.
TEST_F(FirmUpgrade, APackageTooLargeForTheBlockNumbersIsRefusedUnsent) {
  const fs::path large = FFolder / "large.zip";
  // Creating and then resizing gives a file of kMaxFirmwareBytes + 1 bytes without writing them.
  std::ofstream(large, std::ios::binary).close();
  fs::resize_file(large, kMaxFirmwareBytes + 1);
  // LoadFirmPackage flags the package as too large on its own, before any worker runs.
  EXPECT_TRUE(LoadFirmPackage(large)->TooLarge);
  TTransferSim sim({SimDevice("type=IPG-100")});
  Prepare(sim, 1, large, "IPG-100", "V2.1");
  ASSERT_TRUE(RunAll());
  EXPECT_EQ(FManager[0].Downloader().ErrorStr(), "Firmware package too large (over 64 MiB)!");
  EXPECT_TRUE(sim.Device(1).Received().empty());
}

// A device that answers "busy" for ever ends the upgrade after the bound, read from the worker's clock.
TEST_F(FirmUpgrade, ADeviceBusyForEverEndsTheUpgradeAfterTheBound) {
  TTransferSim sim({SimDevice("type=IPG-100 reboot-ms=10 busy-ms=100000000")});
  TManualClock clock;
  TFirmTimings timings = kFastTimings;
  timings.BusyLimit = 60000;
  timings.RebootWaitLimit = 100000000;  // the notice, not this bound, ends the wait here
  // The worker reads the manual clock, so the busy bound is measured in its ticks and not in real
  // time.
  TFirmDownloadThread& thread = FManager.CreateNew(timings, 0, clock);
  TFirmDownloader& downloader = thread.Downloader();
  downloader.SetFirmFile(Package("IPG-100", "V2.1", 1000));
  downloader.FIP = sim.DeviceIP(1);
  downloader.FTransceiver = sim.FileClient();
  downloader.FParamTransceiver = sim.ParamClient();
  downloader.FDevType = "IPG-100";
  downloader.FFirmversion = "V2.1";
  thread.Start();
  // Each real millisecond advances the clock by 500 ticks, so the 60000 bound is passed after
  // about 120 turns of the loop while the worker keeps polling the device.
  while (thread.IsRunning()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    clock.Advance(500);
  }
  EXPECT_EQ(downloader.ErrorStr(), "Upgrade Fail, device busy too long!");
  // The busy device was asked more than twice before the worker gave up.
  EXPECT_GT(sim.Received(1, 0x3012), 2);
}

TEST(FirmVersionCheck, OneVerdictForSuccessAndForTheFailureText) {
  // Reference report: version V2.1, length 3000, and a 16-byte value whose mismatch alone gives
  // the MD5 failure.
  const TFirmReport package{"V2.1", 3000, TBytes(16, 'm')};
  struct TCase {
    TFirmReport Reported;
    std::string_view Failure;
  } cases[] = {
      {{"V2.1", 3000, TBytes(16, 'm')}, {}},
      {{"IPG-100 V2.1", 3000, TBytes(16, 'm')}, {}},
      {{"IPG-100  V2.1", 3000, TBytes(16, 'm')}, langkey::DM_ERR_Upgrade_InvalidVersion},
      {{"v2.1", 3000, TBytes(16, 'm')}, langkey::DM_ERR_Upgrade_InvalidVersion},
      {{"V1.0", 2999, TBytes(16, 'x')}, langkey::DM_ERR_Upgrade_InvalidVersion},
      {{"V2.1", 3000, TBytes(16, 'x')}, langkey::DM_ERR_Upgrade_MD5Check},
      {{"V2.1", 2999, TBytes(16, 'm')}, langkey::DM_ERR_Upgrade_LenError},
      {{"V2.1", 2999, TBytes(16, 'x')}, langkey::DM_ERR_Upgrade_LenError},
  };
  // An empty string_view means success. The cases fix the order of checks: the version decides
  // first, so V1.0 with a wrong length and value is an invalid version; then the length, so 2999
  // is a length error with either value; only when both match does a different value give the MD5
  // failure. The version may carry the device type and one blank in front, but two blanks or a
  // lowercase v fail.
  for (const TCase& c : cases)
    EXPECT_EQ(UpgradeCheckFailure(c.Reported, package, "IPG-100"), c.Failure) << c.Reported.Version;
}

}  // namespace
}  // namespace kvz::transfer
