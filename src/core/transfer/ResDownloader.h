#pragma once

// Resource download and check: one worker per device moves one generated table to it, its steps run on
// the file engine's receiving thread; or one worker thread per device asks it which version of a table it
// holds. The windows and kvz prepare a batch of threads in a shared manager,
// start them together and poll their published state.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/MyUtilityUnit.h"
#include "device/FileTransceiver.h"
#include "device/MD5Unit.h"
#include "transfer/BlockTransfer.h"
#include "transfer/WorkerThread.h"

namespace kvz::transfer {

enum TResDownloaderState : uint8_t {
  rdsNone = 0,   // not started
  rdsTrans = 1,  // sending blocks
  rdsEnd = 2,    // all blocks sent, end not yet confirmed
  rdsDone = 3,
  rdsError = 4,
};

enum TResDownloaderError : uint8_t {
  rdeReqRefuse = 0,     // the request failed
  rdeBadPackTrans = 1,  // a block failed
  rdeBadCRC = 2,        // the end step failed
};

// One transfer of one resource to one device. The caller sets the fields and loads the content before the
// thread starts; afterwards only the worker writes, and readers on other threads use the accessors.
class TResDownloader : protected TBlockTransfer {
 public:
  // Takes a copy of the content and its digest; the counters start at 0.
  void LoadResString(std::string_view content);
  // Shares content whose digest is known, such as a table of a batch that many devices receive, so that
  // hundreds of workers hold neither a copy each nor hash it again.
  void LoadSharedContent(std::shared_ptr<const TBytes> content, const device::TMD5Digest& md5);
  // The one step that belongs to the current state; `done` is called once it has ended.
  void DownloadStep(std::function<void()> done);
  // Tells the device to drop the partial resource; the answer does not matter.
  void CancelDownload() { Cancel(); }

  TResDownloaderState State() const { return FState.load(std::memory_order_acquire); }
  bool Finished() const { return State() == rdsDone; }
  // The error text once the state is rdsError, else empty.
  std::string ErrorStr() const { return State() == rdsError ? FErrorStr : std::string(); }
  TResDownloaderError ErrorCode() const { return FErrorCode; }
  int TotalStep() const { return PackCount() + 2; }
  int CurrStep() const;
  int TransPercent() const;
  using TBlockTransfer::CurrLen;
  using TBlockTransfer::MD5;
  using TBlockTransfer::PackNo;
  using TBlockTransfer::TotalLen;

  // The device's address, the resource ID of every message, the client shared by the batch, the packet size.
  using TBlockTransfer::FIP;
  using TBlockTransfer::FPackLen;
  using TBlockTransfer::FResID;
  using TBlockTransfer::FTransceiver;
  std::string FResFile;  // only its name part is sent
  std::string FRefID;    // the caller's key (the IP node's ID)

 private:
  friend class TResDownloadThread;
  void Fail(TResDownloaderError code, std::string text);
  void AfterRequest(uint8_t code);
  void AfterPack(uint8_t code, std::function<void()> done);
  void AfterEnd(uint8_t code, std::function<void()> done);
  // Tells the device to drop the partial resource, then fails.
  void CancelAndFail(TResDownloaderError error, std::string text, std::function<void()> done);

  std::shared_ptr<const TBytes> FResStream;
  std::atomic<TResDownloaderState> FState{rdsNone};
  TResDownloaderError FErrorCode = rdeReqRefuse;
  std::string FErrorStr;
};

enum TResCheckState : uint8_t {
  rcsNone = 0,
  rcsDone = 1,
  rcsError = 2,
};

// One query of one device for one resource.
class TResChecker {
 public:
  // Queries once; only in rcsNone.
  void DoCheck();

  TResCheckState State() const { return FState.load(std::memory_order_acquire); }
  // Valid once the state is rcsDone.
  const TDateTime& DownloadTime() const { return FDownloadTime; }
  const TBytes& ResMD5() const { return FResMD5; }
  // True once done and the device's digest equals the one the project would download now.
  bool Synchronized() const { return State() == rcsDone && FResMD5 == device::DigestToBytes(FRefMD5); }
  std::string ErrorStr() const { return State() == rcsError ? FErrorStr : std::string(); }

  std::shared_ptr<device::TFileTransceiver> FTransceiver;
  std::string FIP;
  uint16_t FResID = 0;
  std::string FRefID;
  device::TMD5Digest FRefMD5{};

 private:
  friend class TResCheckThread;
  void Fail(std::string text);

  std::atomic<TResCheckState> FState{rcsNone};
  TDateTime FDownloadTime;
  TBytes FResMD5;
  std::string FErrorStr;
};

class TResDownloadThread final : public TWorkerThread {
 public:
  explicit TResDownloadThread(int stepPauseMs = kStepPauseMs, TClock& clock = SystemClock())
      : TWorkerThread(stepPauseMs, clock) {}
  ~TResDownloadThread() override { Join(); }
  TResDownloader& Downloader() { return FDownloader; }
  const TResDownloader& Downloader() const { return FDownloader; }

 protected:
  int Step() override;
  net::TUDPCmdTransfer* StepEngine() override;
  void StepAsync(std::function<void(int)> done) override;
  bool Ended() const override;
  void AfterStop() override;
  void StartFailed(const std::string& text) override { FDownloader.Fail(rdeReqRefuse, text); }

 private:
  TResDownloader FDownloader;
};

class TResCheckThread final : public TWorkerThread {
 public:
  explicit TResCheckThread(int stepPauseMs = kStepPauseMs) : TWorkerThread(stepPauseMs) {}
  ~TResCheckThread() override { Join(); }
  TResChecker& Checker() { return FChecker; }
  const TResChecker& Checker() const { return FChecker; }

 protected:
  int Step() override;
  bool Ended() const override { return true; }  // one query only
  void StartFailed(const std::string& text) override { FChecker.Fail(text); }

 private:
  TResChecker FChecker;
};

using TResDownloadManager = TWorkerList<TResDownloadThread>;
using TResCheckManager = TWorkerList<TResCheckThread>;

// The managers of the whole run, shared by every download window and by kvz.
TResDownloadManager& ResDownloadManager();
TResCheckManager& ResCheckManager();

}  // namespace kvz::transfer
