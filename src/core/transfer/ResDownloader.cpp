#include "ResDownloader.h"

#include <algorithm>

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

void TResDownloader::DownloadProcess() {
  switch (State()) {
    case rdsNone:
      if (uint8_t code = Request(FResFile); code != 0)
        Fail(rdeReqRefuse, StepErrorText(kResDownTexts.Request, code));
      else
        FState.store(rdsTrans, std::memory_order_release);
      break;
    case rdsTrans:
      if (uint8_t code = SendNextPack(); code != 0) {
        CancelDownload();
        Fail(rdeBadPackTrans, StepErrorText(kResDownTexts.Pack, code));
      } else if (AllSent()) {
        FState.store(rdsEnd, std::memory_order_release);
      }
      break;
    case rdsEnd:
      if (uint8_t code = End(); code != 0) {
        CancelDownload();
        Fail(rdeBadCRC, StepErrorText(kResDownTexts.End, code));
      } else {
        FState.store(rdsDone, std::memory_order_release);
      }
      break;
    case rdsDone:
    case rdsError:
      break;
  }
}

int TResDownloader::CurrStep() const {
  switch (State()) {
    case rdsTrans:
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
  FDownloader.DownloadProcess();
  return 0;
}

bool TResDownloadThread::Ended() const {
  TResDownloaderState state = FDownloader.State();
  return state == rdsDone || state == rdsError;
}

void TResDownloadThread::AfterStop() {
  TResDownloaderState state = FDownloader.State();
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
