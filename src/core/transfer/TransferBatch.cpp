/*
 * Drives one batch of per-device transfer chains, for download, check or upgrade, over the shared
 * worker managers. TTransferBatch keeps one TRun per device: StartWaiting prepares and starts
 * workers up to the Parallel limit, Poll waits on TLinkEnded, collects each worker that has
 * stopped running through EndLink and starts that device's next link, and Snapshot reports
 * progress and the worst result. TBatchWorkers hides which manager and thread type a batch uses;
 * MakeWorkers picks the adapter from the job's action. Stop, StopDevice and Release end devices
 * early, and AdoptReleasedUpgrades rebuilds batches from upgrades left running.
 */
#include "TransferBatch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <type_traits>

#include "common/MyUtilityUnit.h"
#include "transfer/ResDownloader.h"

namespace kvz::transfer {

// Wakes the caller's Poll as soon as any link ends, so that a device's next link starts at once instead
// of at the next poll. Shared with the workers' callbacks: a worker kept running after the batch is gone
// still finds it.
class TLinkEnded {
 public:
  void Notify() {
    {
      std::lock_guard guard(FLock);
      // The flag is set under the lock, so a Notify that comes before Wait is not lost.
      FEnded = true;
    }
    FWake.notify_one();
  }
  // Waits until a link has ended since the last call, or `interval` has passed.
  void Wait(std::chrono::milliseconds interval) {
    std::unique_lock guard(FLock);
    // With the predicate, a link that ended since the last call returns at once; clearing the flag
    // afterwards folds several endings into one wake-up.
    FWake.wait_for(guard, interval, [this] { return FEnded; });
    FEnded = false;
  }

 private:
  std::mutex FLock;
  std::condition_variable FWake;
  bool FEnded = false;
};

// One kind of worker (download, check, upgrade) in its shared manager.
class TBatchWorkers {
 public:
  virtual ~TBatchWorkers() = default;
  // A worker for this link of the device's chain, in the shared manager, not started.
  virtual TWorkerThread& Prepare(const TBatchDevice& device, size_t link) = 0;
  // How an ended worker's link went: its state and text.
  virtual TLinkResult Outcome(const TWorkerThread& thread) const = 0;
  // How far a worker's link is.
  virtual int Percent(const TWorkerThread& thread) const = 0;
  // The worker's own state, for a window's step text.
  virtual int Step(const TWorkerThread& thread) const = 0;
  virtual void Remove(const TWorkerThread& thread) = 0;
  // Leaves the worker running in the shared manager for a later batch.
  virtual void Release(const TWorkerThread& thread) = 0;
  // Asks all of them to stop before waiting for any, then removes them.
  virtual void Stop(const std::vector<const TWorkerThread*>& threads) = 0;
};

namespace {

template <class Thread>
class TManagedWorkers : public TBatchWorkers {
 public:
  // Holds a reference, so the job must outlive this object.
  TManagedWorkers(TWorkerList<Thread>& manager, const TBatchJob& job) : FJob(job), FManager(manager) {}

  TWorkerThread& Prepare(const TBatchDevice& device, size_t link) override {
    Thread& thread = NewThread();
    Fill(thread, device, link);
    return thread;
  }
  TLinkResult Outcome(const TWorkerThread& thread) const override { return OutcomeOf(Of(thread)); }
  int Percent(const TWorkerThread& thread) const override { return PercentOf(Of(thread)); }
  int Step(const TWorkerThread& thread) const override { return StepOf(Of(thread)); }
  void Remove(const TWorkerThread& thread) override { FManager.Remove(Of(thread)); }
  void Release(const TWorkerThread& thread) override { FManager.Release(Of(thread)); }
  void Stop(const std::vector<const TWorkerThread*>& threads) override {
    std::vector<const Thread*> ours;
    for (const TWorkerThread* thread : threads) ours.push_back(&Of(*thread));
    FManager.StopSome(ours);
  }

 protected:
  virtual void Fill(Thread& thread, const TBatchDevice& device, size_t link) const = 0;
  virtual TLinkResult OutcomeOf(const Thread& thread) const = 0;
  virtual int PercentOf(const Thread& thread) const = 0;
  virtual int StepOf(const Thread& thread) const = 0;

  const TBatchJob& FJob;

 private:
  Thread& NewThread() {
    // Firmware threads take their timings as an extra first argument.
    if constexpr (std::is_same_v<Thread, TFirmDownloadThread>)
      return FManager.CreateNew(TFirmTimings{}, FJob.StepPauseMs);
    else
      return FManager.CreateNew(FJob.StepPauseMs);
  }
  // The downcast is valid only for threads this object prepared, since one batch uses one thread
  // type.
  static const Thread& Of(const TWorkerThread& thread) { return static_cast<const Thread&>(thread); }

  TWorkerList<Thread>& FManager;
};

TLinkResult Ending(bool success, const std::string& error) {
  return success ? TLinkResult{0, std::nullopt, bsDone, {}, {}}
                 : TLinkResult{0, std::nullopt, bsError, error, {}};
}

class TDownloadWorkers final : public TManagedWorkers<TResDownloadThread> {
 public:
  explicit TDownloadWorkers(const TBatchJob& job) : TManagedWorkers(ResDownloadManager(), job) {}

 protected:
  void Fill(TResDownloadThread& thread, const TBatchDevice& device, size_t link) const override {
    // The table pointer is shared by every device that receives the same bytes, and link indexes
    // the device's chain.
    const std::shared_ptr<const TResTable>& shared = device.Tables[link];
    const TResTable& table = *shared;
    TResDownloader& downloader = thread.Downloader();
    downloader.FTransceiver = FJob.FileClient;
    // The aliasing constructor points at the content while owning the whole table, so the bytes
    // live as long as any worker holds them, with no copy made.
    downloader.LoadSharedContent(std::shared_ptr<const TBytes>(shared, &table.Content), table.MD5);
    downloader.FResFile = table.FileName;
    downloader.FIP = device.IP;
    downloader.FResID = static_cast<uint16_t>(table.ResID);
    downloader.FRefID = device.RefID;
  }
  TLinkResult OutcomeOf(const TResDownloadThread& thread) const override {
    return Ending(thread.Downloader().Finished(), thread.Downloader().ErrorStr());
  }
  int PercentOf(const TResDownloadThread& thread) const override {
    return thread.Downloader().TransPercent();
  }
  // The downloader's state enum, passed on as an int for the window's step text.
  int StepOf(const TResDownloadThread& thread) const override { return thread.Downloader().State(); }
};

std::string DeviceTime(const TDateTime& time) {
  return FormatDate_yyyy_MM_dd(time) + " " + FormatTime_HHmmss(time);
}

class TCheckWorkers final : public TManagedWorkers<TResCheckThread> {
 public:
  explicit TCheckWorkers(const TBatchJob& job) : TManagedWorkers(ResCheckManager(), job) {}

 protected:
  void Fill(TResCheckThread& thread, const TBatchDevice& device, size_t link) const override {
    const TResTable& table = *device.Tables[link];
    TResChecker& checker = thread.Checker();
    checker.FTransceiver = FJob.FileClient;
    checker.FIP = device.IP;
    checker.FResID = static_cast<uint16_t>(table.ResID);
    checker.FRefID = device.RefID;
    checker.FRefMD5 = table.MD5;
  }
  TLinkResult OutcomeOf(const TResCheckThread& thread) const override {
    const TResChecker& checker = thread.Checker();
    if (checker.State() != rcsDone) return Ending(false, checker.ErrorStr());
    // A completed query is never an error here: its text is the device's download time, formatted
    // by DeviceTime.
    return {0, std::nullopt, checker.Synchronized() ? bsSynchronized : bsUnsynchronized,
            DeviceTime(checker.DownloadTime()), checker.DownloadTime()};
  }
  // One query: nothing to show until it has ended.
  int PercentOf(const TResCheckThread& thread) const override { return thread.IsRunning() ? 0 : 100; }
  int StepOf(const TResCheckThread& thread) const override { return thread.Checker().State(); }
};

class TUpgradeWorkers final : public TManagedWorkers<TFirmDownloadThread> {
 public:
  explicit TUpgradeWorkers(const TBatchJob& job) : TManagedWorkers(FirmDownloadManager(), job) {}

 protected:
  // An upgrade has one link, so the link index is unused.
  void Fill(TFirmDownloadThread& thread, const TBatchDevice& device, size_t) const override {
    TFirmDownloader& downloader = thread.Downloader();
    downloader.SetFirmPackage(FJob.Firmware.Package, FJob.Firmware.File);
    downloader.FIP = device.IP;
    downloader.FRefID = device.RefID;
    downloader.FTransceiver = FJob.FileClient;
    downloader.FParamTransceiver = FJob.ParamClient;
    downloader.FDevType = FJob.Firmware.DevType;
    downloader.FFirmversion = FJob.Firmware.Version;
  }
  TLinkResult OutcomeOf(const TFirmDownloadThread& thread) const override {
    return Ending(thread.Downloader().Finished(), thread.Downloader().ErrorStr());
  }
  int PercentOf(const TFirmDownloadThread& thread) const override {
    return thread.Downloader().TransPercent();
  }
  int StepOf(const TFirmDownloadThread& thread) const override { return thread.Downloader().State(); }
};

std::unique_ptr<TBatchWorkers> MakeWorkers(const TBatchJob& job) {
  switch (job.Action) {
    case baDownload:
      return std::make_unique<TDownloadWorkers>(job);
    case baCheck:
      return std::make_unique<TCheckWorkers>(job);
    case baUpgrade:
      // The upgrade case leaves the switch for the return below, which also serves any other
      // action value.
      break;
  }
  return std::make_unique<TUpgradeWorkers>(job);
}

// The worse of two results decides a device's state: a failure, then an unsynchronized table.
int Severity(TBatchState state) {
  // Example: done and unsynchronized give unsynchronized; error and stopped rank equal, so the
  // first of them in the results wins.
  switch (state) {
    case bsError:
    case bsStopped:
      return 2;
    case bsUnsynchronized:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

const char* BatchStateName(TBatchState state) {
  static constexpr const char* kNames[] = {"running",        "done",  "synchronized",
                                           "unsynchronized", "error", "stopped"};
  // Indexed by TBatchState, so the names follow that enum's order.
  return kNames[state];
}

TTransferBatch::TTransferBatch(TBatchJob job)
    : FJob(std::move(job)), FWorkers(MakeWorkers(FJob)), FLinkEnded(std::make_shared<TLinkEnded>()) {
  // Links is the table count, or 1 for an upgrade; a device with no tables ends at once without
  // results, and Snapshot reports it done.
  FRuns.resize(FJob.Devices.size());
  for (size_t i = 0; i < FRuns.size(); ++i) {
    FRuns[i].Links = FJob.Action == baUpgrade ? 1 : FJob.Devices[i].Tables.size();
    FRuns[i].Ended = FRuns[i].Links == 0;
  }
  StartWaiting();
}

TTransferBatch::TTransferBatch(TBatchJob job, const std::vector<TWorkerThread*>& adopted)
    : FJob(std::move(job)), FWorkers(MakeWorkers(FJob)), FLinkEnded(std::make_shared<TLinkEnded>()) {
  FRuns.resize(adopted.size());
  for (size_t i = 0; i < FRuns.size(); ++i) {
    // Adopted workers are already running, so each counts as started on its single link and is
    // only watched; no StartWaiting follows.
    FRuns[i].Current = adopted[i];
    FRuns[i].Links = 1;
    FRuns[i].Started = true;
    Watch(*adopted[i]);
  }
}

TTransferBatch::~TTransferBatch() {
  Stop();
}

void TTransferBatch::Watch(TWorkerThread& thread) {
  // The callback holds its own shared_ptr, so a worker ending after the batch is destroyed still
  // notifies a live object.
  thread.SetOnEnded([ended = FLinkEnded] { ended->Notify(); });
}

TWorkerThread& TTransferBatch::PrepareLink(size_t device) {
  TWorkerThread& thread = FWorkers->Prepare(FJob.Devices[device], FRuns[device].Link);
  Watch(thread);
  return thread;
}

void TTransferBatch::StartWaiting() {
  size_t running =
      std::count_if(FRuns.begin(), FRuns.end(), [](const TRun& run) { return run.Started && !run.Ended; });
  std::vector<TRun*> starting;
  for (size_t i = 0; i < FRuns.size(); ++i) {
    TRun& run = FRuns[i];
    if (run.Started || run.Ended) continue;
    // Parallel 0 means no limit. Example: Parallel 2 with one device running starts one more and
    // then stops the loop.
    if (FJob.Parallel != 0 && running == FJob.Parallel) break;
    run.Current = &PrepareLink(i);
    run.Started = true;
    starting.push_back(&run);
    ++running;
  }
  // Every worker is prepared before the first one starts, as the windows do.
  for (TRun* run : starting) run->Current->Start();
}

std::optional<TResKind> TTransferBatch::KindOf(size_t device) const {
  if (FJob.Action == baUpgrade) return std::nullopt;
  // Called by EndLink before Link advances, so it names the link that just ended.
  return FJob.Devices[device].Tables[FRuns[device].Link]->Kind;
}

TLinkResult TTransferBatch::EndLink(size_t device) {
  TRun& run = FRuns[device];
  TLinkResult result = FWorkers->Outcome(*run.Current);
  result.Device = device;
  result.Kind = KindOf(device);
  // Saved before Current is cleared, since Percent then reports LastPercent.
  run.LastPercent = Percent(run);
  FWorkers->Remove(*run.Current);
  run.Current = nullptr;
  // If the link failed, the short-circuit below leaves Link on the failed link.
  run.Results.push_back(result);
  // A failing link ends the device's chain; the other devices go on.
  run.Ended = result.State == bsError || ++run.Link == run.Links;
  return result;
}

std::vector<TLinkResult> TTransferBatch::Poll(std::chrono::milliseconds wait) {
  // Returns early when a link ends, otherwise after `wait`; the loop still decides by IsRunning,
  // so a missed wake-up only delays.
  FLinkEnded->Wait(wait);
  std::vector<TLinkResult> ended;
  for (size_t i = 0; i < FRuns.size(); ++i) {
    TRun& run = FRuns[i];
    if (!run.Started || run.Ended || run.Current->IsRunning()) continue;
    ended.push_back(EndLink(i));
    if (run.Ended) continue;
    // The next link starts at once without checking Parallel, since the device already holds a
    // running slot.
    run.Current = &PrepareLink(i);
    run.Current->Start();
  }
  // Devices that ended free their slots for waiting devices.
  StartWaiting();
  return ended;
}

void TTransferBatch::Stop() {
  std::vector<size_t> all(FRuns.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  StopDevices(all);
}

void TTransferBatch::StopDevice(size_t device) {
  StopDevices({device});
  StartWaiting();
}

void TTransferBatch::StopDevices(const std::vector<size_t>& devices) {
  std::vector<const TWorkerThread*> running;
  for (size_t i : devices) {
    TRun& run = FRuns[i];
    if (run.Ended) continue;
    if (run.Started && !run.Current->IsRunning()) {
      // Ended by itself: it keeps its own result, and the rest of the chain is not started.
      EndLink(i);
      if (run.Ended) continue;
    } else if (run.Started) {
      run.LastPercent = Percent(run);
      running.push_back(run.Current);
      run.Current = nullptr;
    }
    // A device that never started, or whose finished link left more links to go, ends with a
    // stopped result.
    run.Results.push_back({i, KindOf(i), bsStopped, {}, {}});
    run.Ended = true;
  }
  if (!running.empty()) FWorkers->Stop(running);
}

void TTransferBatch::Release() {
  for (TRun& run : FRuns) {
    if (!run.Started || run.Ended) continue;
    FWorkers->Release(*run.Current);
    run.Current = nullptr;
    // Ended without a new result, so the Stop below skips this device and its results stay as they
    // were.
    run.Ended = true;
  }
  // What never started is not handed on: it ends stopped.
  Stop();
}

std::vector<std::unique_ptr<TTransferBatch>> TTransferBatch::AdoptReleasedUpgrades() {
  std::vector<std::unique_ptr<TTransferBatch>> batches;
  std::vector<TFirmDownloadThread*> threads = FirmDownloadManager().TakeReleased();
  while (!threads.empty()) {
    // The upgrades of one package form one batch, so a retry sends them the same package.
    const TFirmDownloader& first = threads.front()->Downloader();
    TBatchJob job;
    job.Action = baUpgrade;
    job.Firmware = {first.Package(), first.FirmFile().string(), first.FDevType, first.FFirmversion};
    job.FileClient = first.FTransceiver;
    job.ParamClient = first.FParamTransceiver;
    std::vector<TWorkerThread*> adopted;
    std::erase_if(threads, [&](TFirmDownloadThread* thread) {
      const TFirmDownloader& downloader = thread->Downloader();
      if (downloader.Package() != job.Firmware.Package) return false;
      // An adopted upgrade has node number 0 and no tables; it is known only by its key and
      // address.
      job.Devices.push_back({0, downloader.FRefID, downloader.FIP, {}});
      adopted.push_back(thread);
      return true;
    });
    batches.push_back(std::unique_ptr<TTransferBatch>(new TTransferBatch(std::move(job), adopted)));
  }
  return batches;
}

int TTransferBatch::Percent(const TRun& run) const {
  if (run.Current == nullptr) return run.LastPercent;
  const int links = static_cast<int>(run.Links);
  // Example: link 1 of 3 at 50 percent gives (100 + 50) / 3 = 50. Current is set only when Links
  // is at least 1.
  return (static_cast<int>(run.Link) * 100 + LinkPercent(run)) / links;
}

int TTransferBatch::LinkPercent(const TRun& run) const {
  return run.Current == nullptr ? 0 : FWorkers->Percent(*run.Current);
}

std::vector<TBatchSnapshot> TTransferBatch::Snapshot() const {
  std::vector<TBatchSnapshot> snapshots;
  snapshots.reserve(FRuns.size());
  for (size_t i = 0; i < FRuns.size(); ++i) {
    const TRun& run = FRuns[i];
    const TBatchDevice& device = FJob.Devices[i];
    TBatchSnapshot snapshot{device.NodeID, device.RefID,     device.IP, bsRunning,
                            Percent(run),  LinkPercent(run), "",        run.Results};
    // Waiting marks a device still held back by the Parallel limit.
    snapshot.Waiting = !run.Started && !run.Ended;
    if (run.Current != nullptr) snapshot.Step = FWorkers->Step(*run.Current);
    if (run.Ended) {
      auto worst = std::max_element(run.Results.begin(), run.Results.end(), [](const auto& a, const auto& b) {
        return Severity(a.State) < Severity(b.State);
      });
      // A device that ended without results, one without tables, reports done.
      snapshot.State = worst == run.Results.end() ? bsDone : worst->State;
      if (worst != run.Results.end()) snapshot.Text = worst->Text;
    }
    snapshots.push_back(std::move(snapshot));
  }
  return snapshots;
}

bool TTransferBatch::Ended() const {
  return std::all_of(FRuns.begin(), FRuns.end(), [](const TRun& run) { return run.Ended; });
}

bool TTransferBatch::Failed() const {
  return std::any_of(FRuns.begin(), FRuns.end(), [](const TRun& run) {
    return std::any_of(run.Results.begin(), run.Results.end(),
                       [](const TLinkResult& result) { return !result.Success(); });
  });
}

TBatchJob RetryJob(const TTransferBatch& batch) {
  TBatchJob job = batch.Job();
  job.Devices.clear();
  const std::vector<TBatchSnapshot> snapshots = batch.Snapshot();
  // The worst result decides, so a device that ended stopped is not retried.
  for (size_t i = 0; i < snapshots.size(); ++i)
    if (snapshots[i].State == bsError || snapshots[i].State == bsUnsynchronized)
      job.Devices.push_back(batch.Job().Devices[i]);
  return job;
}

}  // namespace kvz::transfer
