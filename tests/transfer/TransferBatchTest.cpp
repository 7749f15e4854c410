/*
 * Tests TTransferBatch, which runs one job (download, check or upgrade) over a list of devices on
 * a simulated device network, and the helpers around it. A batch moves on only while it is polled.
 * Poll returns the link results reported since the last call, and Snapshot gives one row per
 * device with state, percent, step and results; Ended and Failed give the outcome. Downloads and
 * checks run each device's tables as a chain of links, and upgrades send the job's firmware
 * package. Workers live in shared managers, so the tests also check that a batch stops or releases
 * only its own workers and that ShutdownTransfers ends them all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "TransferFixture.h"
#include "transfer/BatchResults.h"
#include "transfer/ResDownloader.h"
#include "transfer/TransferBatch.h"

namespace kvz::transfer {
namespace {

using namespace std::chrono_literals;
using testing::SimDevices;
using testing::TTransferSim;
using testing::WaitFor;

// A command code that sim.Received counts per device, used after a stop to see whether a device
// got a cancel.
constexpr uint16_t kCancel = 0x3004;

// A table of any kind, ID and content; the MD5 is taken before the content is moved into the
// table.
std::shared_ptr<const TResTable> Table(TResKind kind, int resID, TBytes content) {
  const device::TMD5Digest md5 = device::DigestOfText(content);
  return std::make_shared<const TResTable>(TResTable{kind, resID, "Table.csv", std::move(content), md5});
}

// A job with only the action and the simulator's file client set; devices, pause and parallel
// limit keep their defaults.
TBatchJob Job(TBatchAction action, const TTransferSim& sim) {
  TBatchJob job;
  job.Action = action;
  job.FileClient = sim.FileClient();
  return job;
}

// Device n of the simulator, with the reference text "node n" and the given tables, run in order.
TBatchDevice Device(const TTransferSim& sim, int n, std::vector<std::shared_ptr<const TResTable>> tables) {
  return {n, "node " + std::to_string(n), sim.DeviceIP(n), std::move(tables)};
}

// Polls as kvz does until every device has ended; the results in the order they were reported.
std::vector<TLinkResult> RunToEnd(TTransferBatch& batch) {
  std::vector<TLinkResult> results;
  // At most 600 polls of up to 100 ms each, so a batch that never ends makes the test give up
  // after about a minute instead of hanging.
  for (int polls = 0; !batch.Ended() && polls < 600; ++polls)
    for (TLinkResult& result : batch.Poll(100ms)) results.push_back(std::move(result));
  return results;
}

TEST(TransferBatch, OneTableToSeveralDevicesThenItsCheck) {
  // Device 1 is slow and the other two answer at once; the three cases run in turn on the same
  // devices, so each check sees what the download wrote.
  TTransferSim sim(SimDevices({"delay=20@3002", "", ""}));
  const auto room = Table(rkRoom, 1001, TBytes(6000, 'r'));
  const auto changed = Table(rkRoom, 1001, TBytes(6000, 'c'));
  struct TCase {
    TBatchAction Action;
    std::shared_ptr<const TResTable> Table;
    TBatchState Expected;
  } cases[] = {
      {baDownload, room, bsDone},
      {baCheck, room, bsSynchronized},
      {baCheck, changed, bsUnsynchronized},  // the project would now send other bytes
  };
  for (const TCase& test : cases) {
    TBatchJob job = Job(test.Action, sim);
    for (int n = 1; n <= 3; ++n) job.Devices.push_back(Device(sim, n, {test.Table}));
    TTransferBatch batch(std::move(job));
    // The slow device's row moves through the download while the window polls.
    std::vector<int> percents;
    // Polling in 10 ms steps gives many snapshots of device 1's row while it is running.
    while (!batch.Ended()) {
      batch.Poll(10ms);
      std::vector<TBatchSnapshot> rows = batch.Snapshot();
      ASSERT_EQ(rows.size(), 3u);
      EXPECT_EQ(rows[0].IP, sim.DeviceIP(1));
      EXPECT_EQ(rows[0].RefID, "node 1");
      if (rows[0].State == bsRunning) percents.push_back(rows[0].Percent);
    }
    // Percent must never go back, and only a download is required to show a value strictly between
    // 0 and 100.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    const auto between = [](int percent) { return percent > 0 && percent < 100; };
    if (test.Action == baDownload) {
      EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), between));
    }
    for (const TBatchSnapshot& row : batch.Snapshot()) {
      EXPECT_EQ(row.State, test.Expected) << row.IP << " " << row.Text;
      EXPECT_EQ(row.Percent, 100);
      ASSERT_EQ(row.Results.size(), 1u);
      EXPECT_EQ(row.Results[0].Kind, rkRoom);
      // A check shows the device's time of its copy.
      EXPECT_EQ(row.Text.size(), test.Action == baCheck ? 19u : 0u) << row.Text;
    }
    // Only the check against the changed bytes fails the batch.
    EXPECT_EQ(batch.Failed(), test.Expected == bsUnsynchronized);
    // The devices still hold the first table after the third case, so a check compares without
    // writing.
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(sim.Device(n).Resource(1001)->Data, room->Content);
  }
  // Once every batch has ended, no worker is left in either shared manager.
  EXPECT_EQ(ResDownloadManager().Count(), 0u);
  EXPECT_EQ(ResCheckManager().Count(), 0u);
}

TEST(TransferBatch, TheAllChainRunsDeviceByDeviceAndAFailingLinkEndsOnlyItsDevice) {
  TTransferSim sim(SimDevices({"", "", ""}));
  std::unique_ptr<TProject> project = testing::SmallProject(sim, 2);
  TResTableCache tables(*project);
  TBatchJob job = Job(baDownload, sim);
  // Each unit gets the seven chain tables built for its own node; device n uses project node n -
  // 1.
  for (int n = 1; n <= 3; ++n) {
    std::vector<std::shared_ptr<const TResTable>> chain;
    for (TResKind kind : kAllResChain) chain.push_back(tables.Get(kind, project->IPNodes[n - 1]));
    job.Devices.push_back(Device(sim, n, chain));
  }
  // The device refuses a table larger than it can hold: the second unit's third link fails.
  job.Devices[1].Tables[2] = Table(rkDSNameList, 1011, TBytes((64u << 20) + 1, 'x'));
  // The third table of the second device is replaced by one 64 MiB plus one byte in size.
  TTransferBatch batch(std::move(job));
  // Devices 1 and 3 report seven results each, and device 2 reports its two done links and the
  // failed third: 7 + 3 + 7 = 17.
  const std::vector<TLinkResult> results = RunToEnd(batch);
  ASSERT_TRUE(batch.Ended());
  EXPECT_TRUE(batch.Failed());
  EXPECT_EQ(results.size(), 7u + 3u + 7u);

  const std::vector<TBatchSnapshot> rows = batch.Snapshot();
  // Device index k matches project node k and simulator device k + 1.
  for (size_t device : {0u, 2u}) {
    EXPECT_EQ(rows[device].State, bsDone);
    EXPECT_EQ(rows[device].Percent, 100);
    ASSERT_EQ(rows[device].Results.size(), 7u);
    for (size_t link = 0; link < 7; ++link) EXPECT_EQ(rows[device].Results[link].Kind, kAllResChain[link]);
    for (TResKind kind : kAllResChain) {
      const auto table = tables.Get(kind, project->IPNodes[device]);
      EXPECT_EQ(sim.Device(static_cast<int>(device) + 1).Resource(table->ResID)->Data, table->Content);
    }
  }
  const TBatchSnapshot& failed = rows[1];
  EXPECT_EQ(failed.State, bsError);
  EXPECT_EQ(failed.Text, "Request Refuse,Code:2!");
  // Two of seven links were done before the failure: 200 / 7 is 28 in integer division, the
  // percent shown.
  EXPECT_EQ(failed.Percent, 200 / 7);
  ASSERT_EQ(failed.Results.size(), 3u);
  EXPECT_EQ(failed.Results[0].State, bsDone);
  EXPECT_EQ(failed.Results[1].State, bsDone);
  EXPECT_EQ(failed.Results[2].Kind, rkDSNameList);
  // Nothing after the failed link was sent.
  for (size_t link = 3; link < 7; ++link)
    EXPECT_FALSE(sim.Device(2).Resource(tables.Get(kAllResChain[link], project->IPNodes[1])->ResID));
}

TEST(TransferBatch, StopEndsTheBatchsRunningLinksAndLeavesOtherWorkersAlone) {
  // Devices 1 and 3 are slow; device 3 serves the foreign worker, so the test can show that the
  // batch's stop leaves it alone.
  TTransferSim sim(SimDevices({"delay=100@3002", "", "delay=100@3002"}));
  // A worker of another batch in the shared manager.
  TResDownloadThread& other = ResDownloadManager().CreateNew();
  other.Downloader().FTransceiver = sim.FileClient();
  other.Downloader().LoadResString(TBytes(8000, 'o'));
  other.Downloader().FResFile = "Other.csv";
  other.Downloader().FIP = sim.DeviceIP(3);
  other.Downloader().FResID = 1014;
  other.Start();

  TBatchJob job = Job(baDownload, sim);
  job.Devices.push_back(
      Device(sim, 1, {Table(rkRoom, 1001, TBytes(20000, 's')), Table(rkIMMapGL, 1013, "g")}));
  job.Devices.push_back(Device(sim, 2, {Table(rkRoom, 1001, "quick")}));
  TTransferBatch batch(std::move(job));
  // Waits until device 1's first link has made progress and device 2's only link is done, so the
  // stop meets one running link and one finished device.
  ASSERT_TRUE(WaitFor([&] {
    batch.Poll();
    const std::vector<TBatchSnapshot> rows = batch.Snapshot();
    return rows[0].Percent > 0 && rows[1].State == bsDone;
  }));
  // Stop ends the batch at once: Ended is true right after it, without another poll.
  batch.Stop();

  EXPECT_TRUE(batch.Ended());
  EXPECT_TRUE(batch.Failed());
  const std::vector<TBatchSnapshot> rows = batch.Snapshot();
  EXPECT_EQ(rows[0].State, bsStopped);
  EXPECT_GT(rows[0].Percent, 0);
  ASSERT_EQ(rows[0].Results.size(), 1u);  // the second link never started
  EXPECT_EQ(rows[0].Results[0].Kind, rkRoom);
  EXPECT_EQ(rows[1].State, bsDone);
  // Exactly one cancel reaches device 1 and none reaches the finished device 2; device 1 keeps no
  // resource 1001 from the stopped download.
  EXPECT_EQ(sim.Received(1, kCancel), 1);
  EXPECT_FALSE(sim.Device(1).Resource(1001));
  EXPECT_EQ(sim.Received(2, kCancel), 0);
  // A stopped batch reports no further results.
  EXPECT_TRUE(batch.Poll().empty());

  // Only the foreign worker is left, and it goes on to finish; StopAll clears the shared manager
  // for the tests that follow.
  ASSERT_EQ(ResDownloadManager().Count(), 1u);
  EXPECT_TRUE(WaitFor([&] { return !other.IsRunning(); }));
  EXPECT_TRUE(other.Downloader().Finished());
  ResDownloadManager().StopAll();
}

// An upgrade job of devices 1..count with a package for "IPG-100" version "V3".
TBatchJob UpgradeJob(const TTransferSim& sim, int count) {
  // The package is a zip holding an upgrade.ini that names the type and version, plus a one-byte
  // image; its MD5 is of the whole zip.
  auto package = std::make_shared<TFirmPackage>();
  package->Data = testing::MakeZip({{"upgrade.ini", testing::UpgradeIni("IPG-100", "V3")}, {"fw.bin", "f"}});
  package->MD5 = device::DigestOfText(package->Data);
  TBatchJob job = Job(baUpgrade, sim);
  job.ParamClient = sim.ParamClient();
  job.Firmware = {package, "fw.zip", "IPG-100", "V3"};
  // Upgrade devices have node 0, use their IP as the reference text, and carry no tables.
  for (int n = 1; n <= count; ++n) job.Devices.push_back({0, sim.DeviceIP(n), sim.DeviceIP(n), {}});
  return job;
}

// A simulated IPG-100 whose UpgradeVersion matches the job's V3; the words are passed to SimDevice
// after the type.
sim::TSimDeviceConfig Upgradable(const std::string& words = "reboot-ms=60 busy-ms=0") {
  sim::TSimDeviceConfig device = testing::SimDevice("type=IPG-100 " + words);
  device.UpgradeVersion = "V3";
  return device;
}

TEST(TransferBatch, AnUpgradeOfSeveralDevicesWithOneRefused) {
  // The second device has another type and is refused, so it reports its error while the first one
  // upgrades.
  TTransferSim sim({Upgradable("reboot-ms=50 busy-ms=0"), testing::SimDevice("type=OTHER")});
  TTransferBatch batch(UpgradeJob(sim, 2));
  const std::vector<TLinkResult> results = RunToEnd(batch);

  EXPECT_EQ(results.size(), 2u);
  EXPECT_TRUE(batch.Failed());
  const std::vector<TBatchSnapshot> rows = batch.Snapshot();
  EXPECT_EQ(rows[0].State, bsDone);
  EXPECT_EQ(rows[0].Percent, 100);
  // An upgrade result has no table kind.
  EXPECT_FALSE(rows[0].Results.at(0).Kind);
  EXPECT_EQ(rows[1].State, bsError);
  EXPECT_EQ(rows[1].Text, "Invalid device type!");
  EXPECT_EQ(sim.Device(1).FirmwareVersion(), "V3");
  // No firmware worker is left once the batch has ended.
  EXPECT_EQ(FirmDownloadManager().Count(), 0u);
}

TEST(TransferBatch, TheParallelLimitHoldsDevicesBackUntilOneEnds) {
  TTransferSim sim({Upgradable(), Upgradable(), Upgradable(), Upgradable()});
  // A limit of 0 means no limit: all four run together and none waits; with 1 or 3, the most
  // devices running at once equals the limit and some device is seen waiting.
  for (size_t limit : {0u, 1u, 3u}) {
    TBatchJob job = UpgradeJob(sim, 4);
    job.Parallel = limit;
    TTransferBatch batch(std::move(job));
    size_t most = 0;
    bool sawWaiting = false;
    while (!batch.Ended()) {
      size_t running = 0;
      for (const TBatchSnapshot& row : batch.Snapshot()) {
        // A waiting row still has the state running, so it is counted only when Waiting is false.
        running += row.State == bsRunning && !row.Waiting ? 1 : 0;
        sawWaiting = sawWaiting || row.Waiting;
        // A waiting device shows nothing of an upgrade yet.
        if (row.Waiting) {
          EXPECT_EQ(row.Step, -1);
          EXPECT_EQ(row.Percent, 0);
        }
      }
      most = std::max(most, running);
      batch.Poll(5ms);
    }
    EXPECT_EQ(most, limit == 0 ? 4u : limit);
    EXPECT_EQ(sawWaiting, limit != 0);
    EXPECT_FALSE(batch.Failed()) << limit;
  }
}

TEST(TransferBatch, StoppingOneDeviceLetsTheNextWaitingOneStart) {
  // With one device at a time, device 1 sits in its long reboot wait while devices 2 and 3 wait.
  TTransferSim sim({Upgradable("reboot-ms=2000"), Upgradable(), Upgradable()});
  TBatchJob job = UpgradeJob(sim, 3);
  job.Parallel = 1;
  TTransferBatch batch(std::move(job));
  ASSERT_TRUE(WaitFor([&] { return batch.Snapshot()[0].Step == fdsRebootWait; }));
  // Stopping device 0 frees the slot: the next waiting device leaves the queue within the
  // StopDevice call, while the third still waits.
  batch.StopDevice(0);
  std::vector<TBatchSnapshot> rows = batch.Snapshot();
  EXPECT_EQ(rows[0].State, bsStopped);
  EXPECT_FALSE(rows[1].Waiting);
  EXPECT_TRUE(rows[2].Waiting);
  RunToEnd(batch);
  rows = batch.Snapshot();
  EXPECT_EQ(rows[1].State, bsDone);
  EXPECT_EQ(rows[2].State, bsDone);
}

TEST(TransferBatch, ReleasedUpgradesRunOnAndALaterBatchAdoptsThem) {
  // Devices 1 and 3 reboot slowly, device 2 quickly.
  TTransferSim sim({Upgradable("reboot-ms=600 busy-ms=0"), Upgradable("reboot-ms=10 busy-ms=0"),
                    Upgradable("reboot-ms=600 busy-ms=0")});
  // An upgrade somebody else runs in the shared manager: it is not handed to the later batch.
  TFirmDownloadThread& foreign = FirmDownloadManager().CreateNew();
  {
    TBatchJob job = UpgradeJob(sim, 3);
    foreign.Downloader().SetFirmPackage(job.Firmware.Package, "fw.zip");
    foreign.Downloader().FIP = sim.DeviceIP(3);
    foreign.Downloader().FRefID = "foreign";
    foreign.Downloader().FTransceiver = job.FileClient;
    foreign.Downloader().FParamTransceiver = job.ParamClient;
    foreign.Downloader().FDevType = "IPG-100";
    foreign.Downloader().FFirmversion = "V3";
    foreign.Start();
    // Device 3 is dropped from the job, so only the foreign worker upgrades it and the batch holds
    // devices 1 and 2.
    job.Devices.pop_back();
    TTransferBatch batch(std::move(job));
    ASSERT_TRUE(WaitFor([&] { return batch.Snapshot()[0].Step >= fdsRebootWait; }));
    // Release lets go of the workers without stopping them, before the batch is destroyed at the
    // end of the block.
    batch.Release();
  }
  // The window is gone; its upgrades go on, and the quick one ends unseen.
  EXPECT_TRUE(WaitFor([&] { return sim.Device(2).FirmwareVersion() == "V3"; }));
  // Three workers remain: the batch's two, including the one that has finished, and the foreign
  // one.
  ASSERT_EQ(FirmDownloadManager().Count(), 3u);

  // The released workers come back as one batch for the job they came from, without the foreign
  // worker.
  std::vector<std::unique_ptr<TTransferBatch>> adopted = TTransferBatch::AdoptReleasedUpgrades();
  ASSERT_EQ(adopted.size(), 1u);
  TTransferBatch& batch = *adopted[0];
  EXPECT_EQ(batch.Job().Firmware.Version, "V3");
  std::vector<TBatchSnapshot> rows = batch.Snapshot();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].RefID, sim.DeviceIP(1));
  EXPECT_EQ(rows[0].State, bsRunning);
  EXPECT_GT(rows[0].Percent, 50);  // its progress, not a fresh start
  RunToEnd(batch);
  rows = batch.Snapshot();
  EXPECT_EQ(rows[0].State, bsDone);
  EXPECT_EQ(rows[1].State, bsDone);
  // A second call finds nothing, as released workers are handed over only once.
  EXPECT_TRUE(TTransferBatch::AdoptReleasedUpgrades().empty());  // taken once

  // After the adopted batch ends its workers are gone, and the only worker left is the foreign
  // one.
  ASSERT_EQ(FirmDownloadManager().Count(), 1u);
  EXPECT_EQ(&FirmDownloadManager()[0], &foreign);
  EXPECT_TRUE(WaitFor([&] { return !foreign.IsRunning(); }));
  FirmDownloadManager().StopAll();
}

TEST(TransferBatch, TheJobsPauseIsHeldBetweenTheSteps) {
  TTransferSim sim(SimDevices({""}));
  // Request, three blocks and the end: four pauses between five steps.
  TBatchJob job = Job(baDownload, sim);
  job.StepPauseMs = 150;
  job.Devices.push_back(Device(sim, 1, {Table(rkRoom, 1001, TBytes(3000, 'p'))}));
  const auto start = std::chrono::steady_clock::now();
  TTransferBatch batch(std::move(job));
  RunToEnd(batch);
  // Four pauses of 150 ms give the 600 ms lower bound; the transfer time itself only adds to it.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 600ms);
  EXPECT_EQ(batch.Snapshot()[0].State, bsDone);
}

TEST(TransferBatch, ThePauseBetweenStepsIsAWholeNumberOfMillisecondsInRange) {
  // Only plain digits from 0 to 1000 are taken; a sign, a unit, a leading space, an empty text or
  // a number that is too large gives no value.
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"5", 5},
      {"0", 0},
      {"1000", 1000},
      {"1001", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"5ms", std::nullopt},
      {" 5", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseStepPause(text), expected) << text;
}

TEST(TransferBatch, ARetryTakesTheFailedAndUnsynchronizedDevicesWithTheirTables) {
  TTransferSim sim(SimDevices({"", "", ""}));
  const auto room = Table(rkRoom, 1001, "current");
  TBatchJob download = Job(baDownload, sim);
  // Both devices of the first batch are downloaded without error, so its retry has no devices even
  // though the second device got different bytes.
  download.Devices = {Device(sim, 1, {room}), Device(sim, 2, {Table(rkRoom, 1001, "old")})};
  TTransferBatch first(std::move(download));
  RunToEnd(first);
  EXPECT_TRUE(RetryJob(first).Devices.empty());

  // Device 1 holds "current" from the first batch, device 2 holds "old", and device 3 holds
  // nothing.
  TBatchJob check = Job(baCheck, sim);
  for (int n = 1; n <= 3; ++n) check.Devices.push_back(Device(sim, n, {room}));
  TTransferBatch batch(std::move(check));
  RunToEnd(batch);
  const std::vector<TBatchSnapshot> rows = batch.Snapshot();
  EXPECT_EQ(rows[0].State, bsSynchronized);
  // A synchronized result carries a valid device time.
  EXPECT_TRUE(rows[0].Results[0].DeviceTime.IsValid());
  EXPECT_EQ(rows[1].State, bsUnsynchronized);
  EXPECT_EQ(rows[2].State, bsError);  // holds nothing

  // The retry keeps the batch's action and file client and takes device 2 (unsynchronized) and
  // device 3 (error) in their order, each with its own tables.
  const TBatchJob retry = RetryJob(batch);
  EXPECT_EQ(retry.Action, baCheck);
  EXPECT_EQ(retry.FileClient, batch.Job().FileClient);
  ASSERT_EQ(retry.Devices.size(), 2u);
  EXPECT_EQ(retry.Devices[0].RefID, "node 2");
  EXPECT_EQ(retry.Devices[1].RefID, "node 3");
  EXPECT_EQ(retry.Devices[1].Tables, std::vector{room});
}

TEST(BatchResults, OneQuotedCsvLinePerResult) {
  TBatchJob job;
  // One device with node 7 and one upgrade-style device with node 0.
  job.Devices = {{7, "n7", "10.0.0.7", {}}, {0, "10.0.0.8", "10.0.0.8", {}}};
  const TDateTime time{2026, 12, 13, 8, 5, 9, 0};
  // A comma and quotes force the result into double quotes, with the inner quotes doubled; node 0
  // and a missing kind leave their columns empty, and every line, the header too, ends in CRLF.
  const std::string csv =
      BatchResultsCsv({ResultRow(job, {0, rkDSNameList, bsError, "Refused, \"7\"!", {}}, time),
                       ResultRow(job, {1, std::nullopt, bsDone, "", {}}, time)});
  EXPECT_EQ(csv,
            "device,address,table,state,result,time\r\n"
            "7,10.0.0.7,dsnl,error,\"Refused, \"\"7\"\"!\",2026-12-13 08:05:09\r\n"
            ",10.0.0.8,,done,,2026-12-13 08:05:09\r\n");
}

// The end of the program with work still going: an upgrade whose window let go of it, and a download in the
// shared manager, running on the file engine. The workers stop first (the download cancelled through the
// engine that still runs), then the engines; nothing is left running, within one stop wait. Run in a child
// process, as it stops the engines every other test of this program uses.
TEST(TransferShutdown, ProgramEndWithAReleasedUpgradeAndADownloadStillRunning) {
  // The threadsafe style starts the test binary again for the child, instead of forking a process
  // that has threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Returns "ok", or else the first check that failed, which the child prints for the parent to
  // match.
  auto endProgram = [] {
    TTransferSim sim({Upgradable("reboot-ms=60000 busy-ms=0"), testing::SimDevice("delay=20@3002")});
    auto upgrade = std::make_unique<TTransferBatch>(UpgradeJob(sim, 1));
    // The upgrade must reach its reboot wait, which lasts a minute here, before it is released and
    // its batch destroyed.
    if (!WaitFor([&] { return upgrade->Snapshot()[0].Step >= fdsRebootWait; })) return "no reboot wait";
    upgrade->Release();
    upgrade.reset();
    TResDownloadThread& download = ResDownloadManager().CreateNew();
    download.Downloader().LoadResString(TBytes(50 * 1024, 'd'));
    download.Downloader().FTransceiver = sim.FileClient();
    download.Downloader().FIP = sim.DeviceIP(2);
    download.Downloader().FResID = 1001;
    download.Downloader().FResFile = "room.csv";
    download.Start();
    // More than two packs sent means the download is in the middle of its transfer when the
    // program ends.
    if (!WaitFor([&] { return download.Downloader().PackNo() > 2; })) return "no download";

    const auto start = std::chrono::steady_clock::now();
    // The stop must finish within the stop wait plus one second, leave both managers empty, and
    // send exactly one cancel to device 2.
    ShutdownTransfers();
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kStopWaitMs + 1000))
      return "slow";
    if (ResDownloadManager().Count() != 0 || FirmDownloadManager().Count() != 0) return "workers left";
    if (sim.Received(2, kCancel) != 1) return "no cancel";
    return "ok";
  };
  // std::_Exit ends the child without running static destructors or atexit handlers, after the
  // outcome is written to stderr, where EXPECT_EXIT matches it against "ok".
  EXPECT_EXIT(
      {
        const std::string outcome = endProgram();
        std::fprintf(stderr, "%s\n", outcome.c_str());
        std::_Exit(outcome == "ok" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "ok");
}

}  // namespace
}  // namespace kvz::transfer
