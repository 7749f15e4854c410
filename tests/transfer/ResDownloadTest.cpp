/*
 * Tests the resource table download and check workers against simulated devices, one worker thread
 * per device. PrepareDownload and PrepareCheck fill a thread's downloader or checker as the
 * windows do, with all workers of a test sharing one file client; a manager starts them all, and
 * AllEnded, polled through WaitFor, tells when every worker has stopped. Results are read from
 * each worker's State, ErrorStr and progress and compared with what the simulator counted and
 * stored. The last tests use TStuckWorker and TWorkerList to see how a batch behaves when a thread
 * cannot start or will not stop.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <future>

#include "TransferFixture.h"
#include "transfer/ResDownloader.h"
#include "transfer/ResTables.h"

namespace kvz::transfer {
namespace {

using testing::SimDevices;
using testing::TTransferSim;
using testing::WaitFor;

constexpr uint16_t kBlock = 0x3002, kEnd = 0x3003, kCancel = 0x3004;  // request codes the devices count

// One download thread in `manager`, prepared as the windows prepare it.
TResDownloadThread& PrepareDownload(TResDownloadManager& manager, const TTransferSim& sim,
                                    const std::shared_ptr<device::TFileTransceiver>& client, int device,
                                    int resID, const std::string& fileName, const TBytes& content) {
  TResDownloadThread& thread = manager.CreateNew();
  TResDownloader& downloader = thread.Downloader();
  downloader.FTransceiver = client;
  downloader.LoadResString(content);
  downloader.FResFile = "C:\\tables\\" + fileName;  // only the name part reaches the device
  downloader.FIP = sim.DeviceIP(device);
  downloader.FResID = static_cast<uint16_t>(resID);
  downloader.FRefID = "device " + std::to_string(device);
  return thread;
}

TResCheckThread& PrepareCheck(TResCheckManager& manager, const TTransferSim& sim,
                              const std::shared_ptr<device::TFileTransceiver>& client, int device, int resID,
                              const device::TMD5Digest& refMD5) {
  TResCheckThread& thread = manager.CreateNew();
  TResChecker& checker = thread.Checker();
  checker.FTransceiver = client;
  checker.FIP = sim.DeviceIP(device);
  checker.FResID = static_cast<uint16_t>(resID);
  checker.FRefMD5 = refMD5;
  return thread;
}

// True once no thread of the manager is running; it serves download and check managers alike.
template <class Manager>
bool AllEnded(const Manager& manager) {
  for (const auto& thread : manager)
    if (thread->IsRunning()) return false;
  return true;
}

TEST(ResDownload, EveryTableOfTheChainReachesEveryDeviceByteForByte) {
  TTransferSim sim(SimDevices({"", "", "", ""}));
  std::unique_ptr<TProject> project = testing::SmallProject(sim, 3);
  auto client = sim.FileClient();
  TResTableCache tables(*project);
  // A device takes one transfer at a time: each link of the chain goes to all devices at once.
  for (TResKind kind : kAllResChain) {
    // A new manager per kind, so each round starts only the threads for that kind.
    TResDownloadManager manager;
    int device = 0;
    for (const TIPNode& node : project->IPNodes) {
      std::shared_ptr<const TResTable> table = tables.Get(kind, node);
      // Devices follow project node order: the k-th node goes to simulated device k.
      PrepareDownload(manager, sim, client, ++device, table->ResID, table->FileName, table->Content);
    }
    manager.StartAll();
    ASSERT_TRUE(WaitFor([&] { return AllEnded(manager); }));
    for (const auto& thread : manager) {
      const TResDownloader& downloader = thread->Downloader();
      ASSERT_EQ(downloader.State(), rdsDone)
          << downloader.FIP << " " << downloader.FResFile << ": " << downloader.ErrorStr();
      EXPECT_EQ(downloader.TransPercent(), 100);
    }
  }
  // Afterwards every device must hold every table of the chain, with its content, digest bytes and
  // file name.
  int device = 0;
  for (const TIPNode& node : project->IPNodes) {
    ++device;
    for (TResKind kind : kAllResChain) {
      std::shared_ptr<const TResTable> table = tables.Get(kind, node);
      std::optional<sim::TSimResource> stored = sim.Device(device).Resource(table->ResID);
      ASSERT_TRUE(stored) << node.IP << " " << table->FileName;
      EXPECT_EQ(stored->Data, table->Content) << node.IP << " " << table->FileName;
      EXPECT_EQ(stored->MD5, device::DigestToBytes(table->MD5));
      EXPECT_EQ(stored->FileName, table->FileName);
    }
  }
}

TEST(ResDownload, BlockCountsAndStepsAtTheBlockBoundaries) {
  struct TCase {
    size_t Size;
    int Blocks, TotalStep;
  } cases[] = {{0, 1, 2}, {1024, 1, 3}, {1025, 2, 4}, {3000, 3, 5}};
  TTransferSim sim(SimDevices({"", "", "", ""}));
  auto client = sim.FileClient();
  TResDownloadManager manager;
  for (size_t i = 0; i < std::size(cases); ++i) {
    TBytes content(cases[i].Size, '\0');
    // Adding i makes the bytes differ between cases.
    for (size_t k = 0; k < content.size(); ++k) content[k] = static_cast<char>(k * 7 + i);
    // Every case uses resource 1001, each on its own device.
    PrepareDownload(manager, sim, client, static_cast<int>(i) + 1, 1001, "DeviceMapTable.csv", content);
    EXPECT_EQ(manager[i].Downloader().TotalStep(), cases[i].TotalStep) << cases[i].Size;
    EXPECT_EQ(manager[i].Downloader().TransPercent(), 0);
  }
  manager.StartAll();
  ASSERT_TRUE(WaitFor([&] { return AllEnded(manager); }));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int device = static_cast<int>(i) + 1;
    EXPECT_EQ(manager[i].Downloader().State(), rdsDone) << cases[i].Size;
    // The device counted exactly the expected block requests and a single end request.
    EXPECT_EQ(sim.Received(device, kBlock), cases[i].Blocks) << cases[i].Size;
    EXPECT_EQ(sim.Received(device, kEnd), 1);
    EXPECT_EQ(sim.Device(device).Resource(1001)->Data.size(), cases[i].Size);
  }
}

TEST(ResDownload, EveryFailureHasItsTextAndCancelsWhatWasStarted) {
  struct TCase {
    const char* Fault;
    const char* Text;
    TResDownloaderError Code;
    bool Cancelled;
  } cases[] = {
      {"refuse=7@3001", "Request Refuse,Code:7!", rdeReqRefuse, false},
      {"no-ack@3001", "Request Send Fail!", rdeReqRefuse, false},
      {"error-ack@3001", "Request No Reply!", rdeReqRefuse, false},
      {"refuse=5@3002", "Trans Break,Code:5!", rdeBadPackTrans, true},
      // A block the device acknowledges but never answers counts as not delivered.
      {"ack-only@3002", "Trans Pack,Send Fail", rdeBadPackTrans, true},
      {"error-ack@3002", "Trans Pack,No Reply", rdeBadPackTrans, true},
      {"refuse=4@3003", "End Trans,Code:4!", rdeBadCRC, true},
      {"ack-only@3003", "End Trans Send Fail!", rdeBadCRC, true},
      {"error-ack@3003", "End Trans No Reply!", rdeBadCRC, true},
  };
  std::vector<std::string> faults;
  for (const TCase& c : cases) faults.push_back(c.Fault);
  TTransferSim sim(SimDevices(faults));
  auto client = sim.FileClient();
  TResDownloadManager manager;
  // The same 1500-byte table for every case needs two blocks, so faults on the block request are
  // reached.
  for (size_t i = 0; i < std::size(cases); ++i)
    PrepareDownload(manager, sim, client, static_cast<int>(i) + 1, 1014, "VideoResource.csv",
                    TBytes(1500, 'v'));
  manager.StartAll();
  ASSERT_TRUE(WaitFor([&] { return AllEnded(manager); }));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const TResDownloader& downloader = manager[i].Downloader();
    const int device = static_cast<int>(i) + 1;
    EXPECT_EQ(downloader.State(), rdsError) << cases[i].Fault;
    EXPECT_EQ(downloader.ErrorStr(), cases[i].Text) << cases[i].Fault;
    EXPECT_EQ(downloader.ErrorCode(), cases[i].Code) << cases[i].Fault;
    // Failures at the opening request send no cancel; once blocks or the end request were
    // involved, a cancel follows.
    EXPECT_EQ(sim.Received(device, kCancel) > 0, cases[i].Cancelled) << cases[i].Fault;
    // No failed transfer leaves a stored resource behind.
    EXPECT_FALSE(sim.Device(device).Resource(1014)) << cases[i].Fault;
  }
}

TEST(ResDownload, StopCancelsARunningTransferButNotAFinishedOne) {
  // The first device delays its answers to block requests, keeping the 20000-byte transfer running
  // long enough to be stopped midway.
  TTransferSim sim(SimDevices({"delay=100@3002", ""}));
  auto client = sim.FileClient();
  TResDownloadManager manager;
  TResDownloadThread& slow =
      PrepareDownload(manager, sim, client, 1, 1001, "DeviceMapTable.csv", TBytes(20000, 's'));
  manager.StartAll();
  // Waits until at least two blocks went out, so the stop meets a transfer in progress.
  ASSERT_TRUE(WaitFor([&] { return slow.Downloader().PackNo() >= 2; }));
  manager.StopAll();
  // StopAll also removes the threads from the manager.
  EXPECT_EQ(manager.Count(), 0u);
  EXPECT_EQ(sim.Received(1, kCancel), 1);
  EXPECT_FALSE(sim.Device(1).Resource(1001));

  TResDownloadThread& quick = PrepareDownload(manager, sim, client, 2, 1001, "DeviceMapTable.csv", "abc");
  manager.StartAll();
  // The quick download has ended before StopAll, so the stop sends no cancel and the stored table
  // stays.
  ASSERT_TRUE(WaitFor([&] { return !quick.IsRunning(); }));
  manager.StopAll();
  EXPECT_EQ(sim.Received(2, kCancel), 0);
  EXPECT_TRUE(sim.Device(2).Resource(1001));
}

TEST(ResDownload, UnderLossADownloadEndsWithTheExactBytesOrWithAnError) {
  std::vector<std::string> lossy;
  // Each of the twelve devices uses the simulator's loss setting with its own seed.
  for (int seed = 1; seed <= 12; ++seed) lossy.push_back("loss=20 seed=" + std::to_string(seed));
  TTransferSim sim(SimDevices(lossy));
  auto client = sim.FileClient();
  TResDownloadManager manager;
  std::vector<TBytes> contents;
  for (int device = 1; device <= 12; ++device) {
    contents.push_back(TBytes(2500 + device, '\0'));
    // Size 2500 plus the device number and the byte pattern k*device make each device's table
    // distinct.
    for (size_t k = 0; k < contents.back().size(); ++k) contents.back()[k] = static_cast<char>(k * device);
    PrepareDownload(manager, sim, client, device, 1002, "IPMapTable.csv", contents.back());
  }
  manager.StartAll();
  // WaitFor gets the bound 120 here rather than its default.
  ASSERT_TRUE(WaitFor([&] { return AllEnded(manager); }, 120));
  int done = 0;
  for (int device = 1; device <= 12; ++device) {
    const TResDownloader& downloader = manager[device - 1].Downloader();
    std::optional<sim::TSimResource> stored = sim.Device(device).Resource(1002);
    ASSERT_TRUE(downloader.State() == rdsDone || downloader.State() == rdsError);
    // A worker reporting done must have left the exact bytes on its device.
    if (downloader.Finished()) {
      ++done;
      ASSERT_TRUE(stored) << "reported done, but the device holds nothing";
      EXPECT_EQ(stored->Data, contents[device - 1]);
    } else {
      EXPECT_FALSE(downloader.ErrorStr().empty());
      // Whatever the device kept, it is never a partial copy.
      if (stored) {
        EXPECT_EQ(stored->Data, contents[device - 1]);
      }
    }
  }
  // Records how many devices succeeded in the test report; no minimum is asserted, so any mix of
  // done and error passes.
  RecordProperty("done", done);
}

TEST(ResCheck, SynchronizedThenUnsynchronizedAfterAChangeAndEveryErrorText) {
  // Five devices: two answer normally, and three misbehave on request 3105, each in its own way.
  TTransferSim sim(SimDevices({"", "", "no-ack@3105", "error-ack@3105", "refuse=3@3105"}));
  std::unique_ptr<TProject> project = testing::SmallProject(sim, 1);
  const TIPNode& unit = project->IPNodes[0];
  auto client = sim.FileClient();
  std::shared_ptr<const TResTable> before = TResTableCache(*project).Get(rkIMNameList, unit);
  TResDownloadManager downloads;
  // Only device 1 receives the table, so device 2 holds nothing.
  PrepareDownload(downloads, sim, client, 1, before->ResID, before->FileName, before->Content);
  downloads.StartAll();
  ASSERT_TRUE(WaitFor([&] { return AllEnded(downloads); }));
  ASSERT_TRUE(downloads[0].Downloader().Finished());

  // Runs one check per device against refMD5 and returns each one's synchronized flag and error
  // text in device order.
  auto checkAll = [&](const device::TMD5Digest& refMD5) {
    TResCheckManager checks;
    for (int device = 1; device <= 5; ++device)
      PrepareCheck(checks, sim, client, device, before->ResID, refMD5);
    checks.StartAll();
    EXPECT_TRUE(WaitFor([&] { return AllEnded(checks); }));
    std::vector<std::pair<bool, std::string>> outcome;
    for (const auto& thread : checks)
      outcome.emplace_back(thread->Checker().Synchronized(), thread->Checker().ErrorStr());
    const TResChecker& first = checks[0].Checker();
    EXPECT_EQ(first.State(), rcsDone);
    // The reported download time is compared only by its year.
    EXPECT_EQ(first.DownloadTime().Year, TDateTime::Now().Year);
    return outcome;
  };
  using TOutcome = std::vector<std::pair<bool, std::string>>;
  EXPECT_EQ(checkAll(before->MD5), (TOutcome{{true, ""},
                                             {false, "Error Code:1"},  // the device holds no such resource
                                             {false, "Request Send Fail"},
                                             {false, "Request No Reply"},
                                             {false, "Error Code:3"}}));

  project->IPNodes[0].IMNodes()->begin()->Name = "Renamed flat";
  // A new cache built from the renamed project yields the new table, whose digest must differ.
  std::shared_ptr<const TResTable> after = TResTableCache(*project).Get(rkIMNameList, unit);
  ASSERT_NE(after->MD5, before->MD5);
  // Device 1 still holds the old table, so against the new digest it is not synchronized, with no
  // error text.
  EXPECT_EQ(checkAll(after->MD5)[0], std::make_pair(false, std::string()));
}

// A batch of 50 devices, twice against the same running simulator: every device done both times, and
// each holds the second run's table (the second run's requests are never taken for repeats).
TEST(ResDownload, ARepeatedBatchOfFiftyDevicesEndsDoneEveryTime) {
  constexpr int kDevices = 50;
  TTransferSim sim(std::vector<sim::TSimDeviceConfig>(kDevices, testing::SimDevice()), 100);
  auto client = sim.FileClient();
  for (int run = 1; run <= 2; ++run) {
    // Run 1 sends 3001 bytes of 'B' and run 2 sends 3002 bytes of 'C', so the second run's content
    // differs in both size and bytes.
    const TBytes content(3000 + run, static_cast<char>('A' + run));
    TResDownloadManager manager;
    for (int n = 1; n <= kDevices; ++n) PrepareDownload(manager, sim, client, n, 1001, "room.csv", content);
    manager.StartAll();
    ASSERT_TRUE(WaitFor([&] { return AllEnded(manager); }));
    // An empty error text for each thread means every download ended without failure.
    for (const auto& thread : manager) EXPECT_EQ(thread->Downloader().ErrorStr(), "") << "run " << run;
    for (int n = 1; n <= kDevices; ++n) EXPECT_EQ(sim.Device(n).Resource(1001)->Data, content);
  }
}

// The system refuses a thread (here: a stack no machine has): that device ends with a clear error before
// anything is sent, and the program goes on.
TEST(ResCheck, AThreadThatCannotBeCreatedEndsItsDeviceWithAnError) {
  TTransferSim sim(SimDevices({""}));
  auto client = sim.FileClient();
  TResCheckManager manager;
  TResCheckThread& thread = PrepareCheck(manager, sim, client, 1, 1001, {});
  // The default thread attributes are saved so they can be put back.
  pthread_attr_t saved, huge;
  pthread_getattr_default_np(&saved);
  pthread_attr_init(&huge);
  // A stack of 2^50 bytes cannot be reserved, so creating the thread fails.
  pthread_attr_setstacksize(&huge, size_t{1} << 50);
  pthread_setattr_default_np(&huge);
  thread.Start();
  // Restored right after Start, so no later thread of the process inherits the impossible stack
  // size.
  pthread_setattr_default_np(&saved);
  // Start returns without a running thread, and the failure text reaches the checker.
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.Checker().ErrorStr().rfind("Cannot start a worker thread: ", 0), 0u)
      << thread.Checker().ErrorStr();
  EXPECT_EQ(sim.Device(1).Received().size(), 0u);
}

// A worker stuck in one long step until the test lets it go.
class TStuckWorker final : public TWorkerThread {
 public:
  // Only a reference to the flag is kept, so the flag must outlive the worker; the test declares
  // it outside the block that destroys the list.
  TStuckWorker(TClock& clock, const std::atomic<bool>& release)
      : TWorkerThread(0, clock), FRelease(release) {}
  // Joins in the destructor, so a thread still stuck after StopAll is waited for when the worker
  // is destroyed.
  ~TStuckWorker() override { Join(); }

 protected:
  // Spins until the flag is set, whatever stop was requested, then returns 0.
  int Step() override {
    while (!FRelease) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  }
  // Ended reports true and StartFailed does nothing: only the blocking Step matters to these
  // tests.
  bool Ended() const override { return true; }
  void StartFailed(const std::string&) override {}

 private:
  const std::atomic<bool>& FRelease;
};

// Stopping a batch asks every thread first and then waits for all together: four stuck threads cost one
// stop wait, not four.
TEST(WorkerList, StopAllWaitsOnceForAllThreads) {
  TManualClock clock;
  std::atomic<bool> release{false};
  {
    TWorkerList<TStuckWorker> batch;
    for (int k = 0; k < 4; ++k) batch.CreateNew(clock, release);
    batch.StartAll();
    // Start tick, in the manual clock's units.
    const uint32_t start = clock.Tick();
    // StopAll blocks, so it runs on another thread while this one advances the manual clock by 100
    // ticks per real millisecond until it returns.
    auto stopped = std::async(std::launch::async, [&] { batch.StopAll(); });
    while (stopped.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock.Advance(100);
    // Four separate waits would take four times kStopWaitMs; staying under twice that shows a
    // single shared wait.
    EXPECT_LT(TickElapsed(start, clock.Tick()), static_cast<uint32_t>(2 * kStopWaitMs));
    // The list is empty after StopAll even though no stuck thread has ended yet.
    EXPECT_EQ(batch.Count(), 0u);
    release = true;  // the threads kept aside end, and the list joins them
  }
}

}  // namespace
}  // namespace kvz::transfer
