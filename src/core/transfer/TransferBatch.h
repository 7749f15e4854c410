#pragma once

// A download, check or upgrade of many devices at once, the one way the windows and kvz run them. The job
// arrives whole (every table made, the package read and checked), so nothing can fail half-prepared; the
// batch starts one worker per device in the shared managers, runs each device's chain of tables link after
// link, and tells its caller which links ended and where every device stands.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/FileTransceiver.h"
#include "device/ParamTransceiver.h"
#include "transfer/FirmDownloader.h"
#include "transfer/ResTables.h"

namespace kvz::transfer {

enum TBatchAction : uint8_t { baDownload, baCheck, baUpgrade };

class TWorkerThread;
class TBatchWorkers;
class TLinkEnded;

// One device of a batch; a download or check sends it its tables in this order.
struct TBatchDevice {
  int NodeID = 0;     // the IP node's number; 0 for an upgrade given by address
  std::string RefID;  // the caller's key: the IP node's object ID, or the address
  std::string IP;
  std::vector<std::shared_ptr<const TResTable>> Tables;
};

// The firmware of an upgrade: the package read once and what its check found.
struct TBatchFirmware {
  std::shared_ptr<const TFirmPackage> Package;
  std::string File;  // its name part is sent to the devices
  std::string DevType;
  std::string Version;
};

struct TBatchJob {
  TBatchAction Action = baDownload;
  std::vector<TBatchDevice> Devices;
  TBatchFirmware Firmware;  // an upgrade's
  std::shared_ptr<device::TFileTransceiver> FileClient;
  std::shared_ptr<device::TParamTransceiver> ParamClient;  // an upgrade's
  int StepPauseMs = kStepPauseMs;                          // the workers' pause between two steps
  // At most this many devices at once, the next starting when one ends, in the job's order; 0 = all.
  size_t Parallel = 0;
};

enum TBatchState : uint8_t {
  bsRunning,
  bsDone,
  bsSynchronized,
  bsUnsynchronized,
  bsError,
  bsStopped,
};
// The word kvz prints for a state.
const char* BatchStateName(TBatchState state);

// How one link of a device's chain ended.
struct TLinkResult {
  size_t Device = 0;             // index in the job
  std::optional<TResKind> Kind;  // none for an upgrade
  TBatchState State = bsDone;
  std::string Text;      // a check's device time (yyyy-MM-dd HH:mm:ss), or the error text
  TDateTime DeviceTime;  // a check's: when the device received its copy, for a window's own date format
  bool Success() const { return State == bsDone || State == bsSynchronized; }
};

// Where one device stands.
struct TBatchSnapshot {
  int NodeID = 0;
  std::string RefID;
  std::string IP;
  TBatchState State = bsRunning;  // once ended: the first of its worst results
  int Percent = 0;                // of the whole chain
  int LinkPercent = 0;            // of the running link, for a window that shows every link
  std::string Text;               // the text of that result
  std::vector<TLinkResult> Results;
  bool Waiting = false;  // held back by the job's parallel limit, nothing sent yet
  int Step = -1;         // the running link's worker state (an upgrade's TFirmDownloaderState); -1 when none
};

class TTransferBatch {
 public:
  // Prepares one worker per device, then starts them all.
  explicit TTransferBatch(TBatchJob job);
  // Stops the batch's workers that still run.
  ~TTransferBatch();
  TTransferBatch(const TTransferBatch&) = delete;
  TTransferBatch& operator=(const TTransferBatch&) = delete;

  // Waits up to `wait` for a link to end (not at all when one ended since the last call), starts the next
  // link of every chain whose link ended, and gives the links that ended since the last call. Windows call
  // it from their timer without a wait; kvz waits, so a device's next link starts as soon as one ends.
  std::vector<TLinkResult> Poll(std::chrono::milliseconds wait = {});
  std::vector<TBatchSnapshot> Snapshot() const;
  bool Ended() const;
  // True when a link failed or a device is unsynchronized.
  bool Failed() const;
  // Asks every running worker of the batch to stop before waiting for any; their devices end stopped.
  void Stop();
  // Stops one device as Stop does; an ended device keeps its result.
  void StopDevice(size_t device);
  // Lets go of the running workers instead of stopping them: they go on in the shared manager, where a later
  // batch can adopt them (AdoptReleasedUpgrades). Devices still waiting for their turn end stopped. The
  // batch's caller is done with it afterwards: it no longer knows how the released devices end.
  void Release();
  // The upgrades that batches let go of and that are still in the shared manager, running or ended, one
  // batch per package, each device as its worker stands: so a new window shows them again.
  static std::vector<std::unique_ptr<TTransferBatch>> AdoptReleasedUpgrades();

  const TBatchJob& Job() const { return FJob; }

 private:
  // Where one device's chain stands.
  struct TRun {
    TWorkerThread* Current = nullptr;  // the worker of the running link
    size_t Link = 0;
    size_t Links = 0;
    bool Started = false;
    bool Ended = false;
    int LastPercent = 0;  // of the chain, when its last link ended
    std::vector<TLinkResult> Results;
  };
  // Takes over workers that another batch let go of, one per device of the job.
  TTransferBatch(TBatchJob job, const std::vector<TWorkerThread*>& adopted);
  void Watch(TWorkerThread& thread);
  TWorkerThread& PrepareLink(size_t device);
  // Starts waiting devices, in order, while the parallel limit allows.
  void StartWaiting();
  TLinkResult EndLink(size_t device);
  void StopDevices(const std::vector<size_t>& devices);
  int Percent(const TRun& run) const;
  int LinkPercent(const TRun& run) const;
  std::optional<TResKind> KindOf(size_t device) const;

  TBatchJob FJob;
  std::unique_ptr<TBatchWorkers> FWorkers;
  std::shared_ptr<TLinkEnded> FLinkEnded;
  std::vector<TRun> FRuns;
};

// The job again for only the devices that failed or found a table unsynchronized, each with its whole
// chain and the same tables; no devices when every one succeeded.
TBatchJob RetryJob(const TTransferBatch& batch);

}  // namespace kvz::transfer
