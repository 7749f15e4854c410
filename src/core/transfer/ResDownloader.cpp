/*
 * Downloads a resource to one device as an asynchronous state machine. DownloadStep runs the step
 * of the current state and calls `done` once the answer has been handled. The After handlers move
 * the state on; a failed block or end first cancels on the device and only then records the error.
 * TResChecker asks for a resource's time and digest in one blocking call. The thread classes adapt
 * both to the worker loop, and the managers are statics built after the engines.
 */
#include "ResDownloader.h"

#include <algorithm>

#include "common/Await.h"
#include "lang/AppLanguageUnit.h"
#include "net/UDPCmdTransfer.h"

namespace kvz::transfer {

namespace {

using namespace langkey;

constexpr TTransferTexts kResDownTexts{
    {DM_ERR_ResDown_ReqSend, DM_ERR_ResDown_ReqNoReply, DM_ERR_ResDown_ReqFail},
    {DM_ERR_ResDown_SendPack, DM_ERR_ResDown_TransPackNoReply, DM_ERR_ResDown_TransBreak},
    {DM_ERR_ResDown_SendEnd, DM_ERR_ResDown_EndNoReply, DM_ERR_ResDown_EndFail},
};

}  // namespace

void TResDownloader::LoadResString(std::string_view content) {
  // The shared copy owns the bytes, which SetContent only views, so they live as long as
  // FResStream does.
  auto copy = std::make_shared<const TBytes>(content);
  const device::TMD5Digest md5 = device::DigestOfText(*copy);
  LoadSharedContent(std::move(copy), md5);
}

void TResDownloader::LoadSharedContent(std::shared_ptr<const TBytes> content, const device::TMD5Digest& md5) {
  FResStream = std::move(content);
  SetContent(*FResStream, md5);
}

void TResDownloader::Fail(TResDownloaderError code, std::string text) {
  FErrorCode = code;
  FErrorStr = std::move(text);
  FState.store(rdsError, std::memory_order_release);
}

void TResDownloader::DownloadStep(std::function<void()> done) {
  switch (State()) {
    case rdsNone:
      // The request names the file by FResFile. Its answer decides between rdsTrans and rdsError
      // before `done` runs.
      return RequestAsync(FResFile, [this, done = std::move(done)](uint8_t code) {
        AfterRequest(code);
        done();
      });
    case rdsTrans:
      return SendNextPackAsync(
          [this, done = std::move(done)](uint8_t code) mutable { AfterPack(code, std::move(done)); });
    case rdsEnd:
      return EndAsync(
          [this, done = std::move(done)](uint8_t code) mutable { AfterEnd(code, std::move(done)); });
    case rdsDone:
    case rdsError:
      // An ended download answers at once and sends nothing.
      return done();
  }
}

void TResDownloader::AfterRequest(uint8_t code) {
  if (code != 0)
    Fail(rdeReqRefuse, StepErrorText(kResDownTexts.Request, code));
  else
    FState.store(rdsTrans, std::memory_order_release);
}

void TResDownloader::AfterPack(uint8_t code, std::function<void()> done) {
  if (code != 0)
    return CancelAndFail(rdeBadPackTrans, StepErrorText(kResDownTexts.Pack, code), std::move(done));
  // The state stays rdsTrans until the block that reaches the full length is confirmed.
  if (AllSent()) FState.store(rdsEnd, std::memory_order_release);
  done();
}

void TResDownloader::AfterEnd(uint8_t code, std::function<void()> done) {
  if (code != 0) return CancelAndFail(rdeBadCRC, StepErrorText(kResDownTexts.End, code), std::move(done));
  FState.store(rdsDone, std::memory_order_release);
  done();
}

void TResDownloader::CancelAndFail(TResDownloaderError error, std::string text, std::function<void()> done) {
  // The error is recorded only after the cancel has been answered, so rdsError is never seen while
  // the device may still hold the partial content.
  CancelAsync([this, error, text = std::move(text), done = std::move(done)]() mutable {
    Fail(error, std::move(text));
    done();
  });
}

int TResDownloader::CurrStep() const {
  switch (State()) {
    case rdsTrans:
      // For example, 3 confirmed blocks give 4 in rdsTrans, and PackNo + 2 in rdsEnd.
      return PackNo() + 1;
    case rdsEnd:
      return PackNo() + 2;
    case rdsDone:
      return TotalStep();
    default:
      return 0;
  }
}

int TResDownloader::TransPercent() const {
  // An empty content sends one empty block, one step more than it counts: never show more than 100.
  return std::min(100, CurrStep() * 100 / TotalStep());
}

void TResChecker::DoCheck() {
  // The check runs once, and later calls do nothing.
  if (State() != rcsNone) return;
  TDateTime time;
  TBytes md5;
  uint8_t code = FTransceiver->QueryRes(FIP, FResID, time, md5);
  if (code == 0) {
    FDownloadTime = time;
    FResMD5 = md5;
    FState.store(rcsDone, std::memory_order_release);
    return;
  }
  if (code == device::kFileSendFail)
    Fail(LangText(DM_ERR_ResCheck_ReqSend));
  else if (code == device::kFileNoReply)
    Fail(LangText(DM_ERR_ResCheck_ReqNoReply));
  else
    Fail(LangText(DM_ERR_ResCheck_ReqFail) + std::to_string(code));
}

void TResChecker::Fail(std::string text) {
  FErrorStr = std::move(text);
  FState.store(rcsError, std::memory_order_release);
}

int TResDownloadThread::Step() {
  // Await blocks the worker until the asynchronous step calls back. The pause is always 0.
  return Await<int>([this](std::function<void(int)> done) { StepAsync(std::move(done)); });
}

net::TUDPCmdTransfer* TResDownloadThread::StepEngine() {
  // Without an engine the steps fail at once, on a thread of their own, with the client's own error.
  const auto& client = FDownloader.FTransceiver;
  // An engine is given only when a client exists and opens.
  return client && client->Open() ? client->Engine() : nullptr;
}

void TResDownloadThread::StepAsync(std::function<void(int)> done) {
  FDownloader.DownloadStep([done = std::move(done)] { done(0); });
}

bool TResDownloadThread::Ended() const {
  TResDownloaderState state = FDownloader.State();
  return state == rdsDone || state == rdsError;
}

void TResDownloadThread::AfterStop() {
  TResDownloaderState state = FDownloader.State();
  // Only these states may leave partial content on the device.
  if (state == rdsTrans || state == rdsEnd) FDownloader.CancelDownload();
}

int TResCheckThread::Step() {
  FChecker.DoCheck();
  return 0;
}

// The engines are made before the managers, so the managers (and the transfers they cancel) go first when
// the program ends.
TResDownloadManager& ResDownloadManager() {
  net::TransferManager();
  static TResDownloadManager manager;
  return manager;
}

TResCheckManager& ResCheckManager() {
  net::TransferManager();
  static TResCheckManager manager;
  return manager;
}

}  // namespace kvz::transfer
