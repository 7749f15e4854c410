#pragma once

// Firmware upgrade: the package check (a zip archive holding "upgrade.ini" with the device type and the
// firmware version) and one worker per IP node that verifies the device, transfers the package, orders the
// installation, waits for the device's notice and compares what the device then reports with the package.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/MyUtilityUnit.h"
#include "device/FileTransceiver.h"
#include "device/MD5Unit.h"
#include "device/ParamTransceiver.h"
#include "transfer/BlockTransfer.h"
#include "transfer/WorkerThread.h"

namespace kvz::transfer {

inline constexpr size_t kMaxUpgradeIniSize = 64 * 1024;  // a larger "upgrade.ini" is not a package's
// Block numbers are 16-bit: a larger package would be sent with wrapped numbers.
inline constexpr size_t kMaxFirmwareBytes = size_t{65536} * kPackLen;

// The outcome of the package check: valid with the device type and firmware version, or the problem.
struct TFirmwareCheck {
  bool Valid = false;
  std::string DevType;
  std::string Version;
  std::string Problem;
};

// Checks a package file. Only "upgrade.ini" is read, in memory; nothing is extracted.
TFirmwareCheck CheckFirmwarePackage(const std::filesystem::path& file);
// The same check of a package's bytes.
TFirmwareCheck CheckFirmwareBytes(std::string_view archive);
// The device type and firmware version of an "upgrade.ini" text.
TFirmwareCheck ParseUpgradeIni(std::string_view text);

// A package as it is sent: its bytes, read once, and their digest. One copy serves every upgrade of an Add.
struct TFirmPackage {
  TBytes Data;
  device::TMD5Digest MD5{};
  bool TooLarge = false;  // over kMaxFirmwareBytes: nothing of it was kept, and it is never sent
};
// Nothing when the file cannot be read. No more of the file than the bound is read.
std::shared_ptr<const TFirmPackage> LoadFirmPackage(const std::filesystem::path& file);

// True when the version a device reports after an upgrade is the package's: the firmware version alone, or
// the device type, a blank and the firmware version.
bool VersionMatches(std::string_view reported, std::string_view devType, std::string_view firmVersion);

// What a device reports of its firmware after the upgrade, or what the package holds.
struct TFirmReport {
  std::string Version;
  uint32_t Size = 0;
  TBytes MD5;
};
// The verdict of the final comparison: empty when the device runs the package, else the language key of
// the failure (wrong version first, then a digest that differs at the right size, then the size).
std::string_view UpgradeCheckFailure(const TFirmReport& reported, const TFirmReport& package,
                                     std::string_view devType);

enum TFirmDownloaderState : uint8_t {
  fdsNone = 0,
  fdsLoad = 1,
  fdsVerify = 2,
  fdsTrans = 3,
  fdsEnd = 4,
  fdsReboot = 5,
  fdsRebootWait = 6,
  fdsCheckVersion = 7,
  fdsDone = 8,
  fdsError = 9,
};

enum TFirmDownloaderError : uint8_t {
  fdeOffline = 0,
  fdeBadFile = 1,
  fdeBadDevType = 2,
  fdeReqRefuse = 3,
  fdeBadPackTrans = 4,
  fdeBadCRC = 5,
  fdeUpgrade = 6,  // the device's reboot, notice or version check
};

// The pauses of an upgrade, in milliseconds.
struct TFirmTimings {
  int RebootPoll = 200;          // between two looks for the upgrade-finished notice
  int CheckRetry = 1000;         // between two version checks
  int RebootWaitLimit = 600000;  // after this the version check decides, notice or not
  int CheckAttempts = 6;         // unanswered version checks in a row that end the upgrade
  int BusyLimit = 600000;        // a device still busy this long after its first "busy" has failed
};

class TFirmDownloader : protected TBlockTransfer {
 public:
  // `clock` times the waits for the device's notice and its busy answers.
  explicit TFirmDownloader(const TFirmTimings& timings = {}, TClock& clock = SystemClock())
      : FTimings(timings), FClock(clock) {}

  // Loads the package file; a file that cannot be read leaves no package, and the upgrade then ends with
  // "Failed on load firmware!" before anything is sent.
  void SetFirmFile(const std::filesystem::path& file);
  // Uses a package already loaded (shared by the upgrades of one Add); `file` names it to the device.
  void SetFirmPackage(std::shared_ptr<const TFirmPackage> package, const std::filesystem::path& file);
  // The one step of the current state; gives the pause the step asks for before the next one (ms).
  int DownloadProcess();
  void CancelDownload() { Cancel(); }
  const std::shared_ptr<const TFirmPackage>& Package() const { return FFirmStream; }
  const std::filesystem::path& FirmFile() const { return FFirmFile; }

  TFirmDownloaderState State() const { return FState.load(std::memory_order_acquire); }
  bool Finished() const { return State() == fdsDone; }
  std::string ErrorStr() const { return State() == fdsError ? FErrorStr : std::string(); }
  TFirmDownloaderError ErrorCode() const { return FErrorCode; }
  int TotalStep() const { return PackCount() + 8; }
  int CurrStep() const;
  int TransPercent() const { return CurrStep() * 100 / TotalStep(); }
  using TBlockTransfer::PackNo;
  using TBlockTransfer::TotalLen;

  using TBlockTransfer::FIP;
  using TBlockTransfer::FPackLen;
  using TBlockTransfer::FResID;        // 0 for firmware
  using TBlockTransfer::FTransceiver;  // the file-transfer client shared by the upgrades of a window
  std::shared_ptr<device::TParamTransceiver> FParamTransceiver;
  std::string FRefID;
  std::string FDevType;
  std::string FFirmversion;

 private:
  friend class TFirmDownloadThread;
  int LoadStep();
  void VerifyStep();
  int RebootWaitStep();
  int CheckVersionStep();
  int BusyStep();
  void Fail(TFirmDownloaderError code, std::string text);
  void MoveTo(TFirmDownloaderState state) { FState.store(state, std::memory_order_release); }

  TFirmTimings FTimings;
  TClock& FClock;
  std::filesystem::path FFirmFile;
  std::shared_ptr<const TFirmPackage> FFirmStream;
  std::atomic<TFirmDownloaderState> FState{fdsNone};
  TFirmDownloaderError FErrorCode = fdeOffline;
  std::string FErrorStr;
  int FErrorCount = 0;
  uint32_t FRebootWaitStart = 0;
  std::optional<uint32_t> FBusySince;
};

class TFirmDownloadThread final : public TWorkerThread {
 public:
  explicit TFirmDownloadThread(const TFirmTimings& timings = {}, int stepPauseMs = kStepPauseMs,
                               TClock& clock = SystemClock())
      : TWorkerThread(stepPauseMs, clock), FDownloader(timings, clock) {}
  ~TFirmDownloadThread() override { Join(); }
  TFirmDownloader& Downloader() { return FDownloader; }
  const TFirmDownloader& Downloader() const { return FDownloader; }

 protected:
  int Step() override { return FDownloader.DownloadProcess(); }
  bool Ended() const override;
  void AfterStop() override;
  void StartFailed(const std::string& text) override { FDownloader.Fail(fdeUpgrade, text); }

 private:
  TFirmDownloader FDownloader;
};

class TFirmDownloadManager : public TWorkerList<TFirmDownloadThread> {
 public:
  // True when an upgrade of this IP node (by its ID) is still running.
  bool HasRunning(const std::string& refID) const;
};

// The manager of the whole run, shared by every upgrade window and by kvz.
TFirmDownloadManager& FirmDownloadManager();

// Stops every worker of the run (cancelling transfers on the devices); called before the engines and the
// log end with the program.
void StopAllTransferWorkers();
// The end of the network side of the program: the workers first (they cancel through the engines), then
// the engines' receiving threads. kvz and the desktop program call it before they close the log.
void ShutdownTransfers();

}  // namespace kvz::transfer
