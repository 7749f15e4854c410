/*
 * Runs the file-transfer exchanges with a device over the engine in FTransfer. Each request is
 * packed, sent with SendCmdAsync and turned into a TExchange holding either the parsed reply or a
 * failure code, which a continuation then receives. The download steps stay asynchronous and log
 * each result; the blocking methods wrap the same path in Await. Open comes first on every
 * request: it makes the engine keep upgrade-finished notices (0x30 0x13) queued and binds this
 * transceiver to the notice store shared on that engine. GetUpgradeResult and ClearUpgradeResult
 * move the queue into that store under its lock, then take out one device's entries.
 */
#include "FileTransceiver.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "device/FileParse.h"
#include "net/LogUnit.h"

namespace kvz::device {

// Upgrade-finished notices of one engine. Every transceiver on that engine shares them, so two windows
// (or two kvz runs in one process) never take each other's notices.
struct TUpgradeResults {
  // Held across both the queue drain and the list search, so no transceiver can pick a notice
  // between another's drain and its search.
  std::mutex Lock;
  // Several notices from one address can wait here, kept in arrival order.
  std::vector<std::pair<std::string, int>> List;  // sender address, return code
};

namespace {

constexpr uint8_t kFileCode = 0x30;
constexpr uint8_t kUploadCode = 0x31;

// Creates a store on the first use of an engine and keeps it for the life of the process. The
// static lock guards only the map lookup; the returned reference stays valid because each store
// lives behind its own unique_ptr.
TUpgradeResults& UpgradeResultsOf(const net::TUDPCmdTransfer* engine) {
  static std::mutex lock;
  static std::map<const net::TUDPCmdTransfer*, std::unique_ptr<TUpgradeResults>> stores;
  std::lock_guard guard(lock);
  auto& store = stores[engine];
  if (!store) store = std::make_unique<TUpgradeResults>();
  return *store;
}

// The log line of a download step: the device's code, or what went wrong.
void LogDownloadStep(const std::string& ip, const char* step, const char* failedStep, uint8_t code) {
  if (!net::IsLogOpen()) return;  // every block passes here
  // Codes below kFileNoReply are device answers and name the step: a trans reply of 0 logs "<ip>
  // upgrade trans return:0". Any other code names the failed step and logs "no reply" for
  // kFileNoReply, "send fail" otherwise.
  std::string text = ip + " upgrade " + (code < kFileNoReply ? step : failedStep);
  if (code < kFileNoReply)
    text += std::string(" return:") + std::to_string(code);
  else
    text += code == kFileNoReply ? " no reply" : " send fail";
  net::WriteLog(text);
}

}  // namespace

template <class Reply>
struct TFileTransceiver::TExchange {
  // Shared, so the send callback can own the command while the engine works on it.
  std::shared_ptr<TUDPCmd> Cmd;
  // Null until a command that was sent yields a reply of type Reply.
  Reply* Answer = nullptr;
  uint8_t Failure = 0;  // kFileSendFail, kFileNoReply, or 0 with Answer set

  // The reply's code, or the failure.
  template <class Field>
  uint8_t CodeOr(Field field) const {
    // A device code and a local failure share one byte; LogDownloadStep tells them apart by
    // comparing the byte with kFileNoReply.
    return Answer != nullptr ? static_cast<uint8_t>(Answer->*field) : Failure;
  }
};

template <class Reply, class Then>
void TFileTransceiver::ExchangeAsync(net::TBaseParse& packer, uint8_t code, uint8_t subCode,
                                     const std::string& ip, int timeOut, Then then) {
  // The destination is set before packing.
  packer.FDestIP = ip;
  packer.DoPacking();
  TExchange<Reply> exchange;
  // The request is built before the Open check, so the continuation gets an exchange with Cmd set
  // even when nothing is sent.
  exchange.Cmd = MakeRequest(packer, code, subCode, timeOut);
  // Without an engine, the continuation runs at once on the caller's thread with kFileSendFail.
  if (!Open()) {
    exchange.Failure = kFileSendFail;
    return then(exchange);
  }
  // The reference is taken before exchange moves into the callback; the callback's shared_ptr then
  // keeps the command alive until it has run.
  TUDPCmd& cmd = *exchange.Cmd;
  FTransfer.load()->SendCmdAsync(net::kToolTransCode, cmd, FRemotePort, ip,
                                 [exchange = std::move(exchange), then = std::move(then)](bool sent) mutable {
                                   if (sent) exchange.Answer = ReplyOf<Reply>(*exchange.Cmd);
                                   if (exchange.Answer == nullptr)
                                     exchange.Failure = sent ? kFileNoReply : kFileSendFail;
                                   then(exchange);
                                 });
}

template <class Reply>
TFileTransceiver::TExchange<Reply> TFileTransceiver::Exchange(net::TBaseParse& packer, uint8_t code,
                                                              uint8_t subCode, const std::string& ip,
                                                              int timeOut) {
  // The blocking form of ExchangeAsync: Await gets its result from done, which receives the
  // exchange moved out of the continuation.
  return Await<TExchange<Reply>>([&](auto done) {
    ExchangeAsync<Reply>(packer, code, subCode, ip, timeOut,
                         [done = std::move(done)](TExchange<Reply>& exchange) { done(std::move(exchange)); });
  });
}

bool TFileTransceiver::Open() {
  if (FUpgradeResults != nullptr) return true;  // every request passes here
  // When the client cannot open, FUpgradeResults stays null, so the next request tries again.
  if (!TDeviceClient::Open()) return false;
  // Notices wait in the engine's queue until a worker asks, however much else arrives.
  FTransfer.load()->KeepQueuedCmd(kFileCode, 0x13);
  // Set last, so a non-null FUpgradeResults means the engine has already been set to keep the
  // notices.
  FUpgradeResults = &UpgradeResultsOf(FTransfer);
  return true;
}

template <class Reply, class Field>
void TFileTransceiver::DownloadStepAsync(net::TBaseParse& packer, uint8_t subCode, const std::string& ip,
                                         Field field, const char* step, const char* failedStep,
                                         TCodeDone done) {
  ExchangeAsync<Reply>(packer, kFileCode, subCode, ip, FTimeouts.TimeOut,
                       [ip, field, step, failedStep, done = std::move(done)](TExchange<Reply>& exchange) {
                         uint8_t code = exchange.CodeOr(field);
                         LogDownloadStep(ip, step, failedStep, code);
                         done(code);
                       });
}

void TFileTransceiver::Download_ReqAsync(const std::string& IP, int ResID, const std::string& FileName,
                                         const TBytes& MD5Str, int PackLen, uint32_t TotalLen,
                                         TCodeDone done) {
  TParse_FT_DOWNLOAD_REQ_S packer;
  packer.FResID = ResID;
  packer.FTotalLen = TotalLen;
  packer.FPackLen = PackLen;
  packer.FMD5Str = MD5Str;
  // Only the last path component travels: fw/app.bin goes out as app.bin.
  packer.FFileName = std::filesystem::path(FileName).filename().string();
  DownloadStepAsync<TParse_FT_DOWNLOAD_REQ_R>(packer, 0x01, IP, &TParse_FT_DOWNLOAD_REQ_R::FAgree, "req",
                                              "req", std::move(done));
}

void TFileTransceiver::Download_TransAsync(const std::string& IP, int ResID, std::string_view Data, int Len,
                                           int PackNo, TCodeDone done) {
  TParse_FT_DOWNLOAD_TRANS_S packer;
  packer.FResID = ResID;
  packer.FPackNo = PackNo;
  // A negative Len sends an empty packet; a Len beyond Data's size is cut to what Data holds,
  // since substr clamps the count.
  packer.FPackData = TBytes(Data.substr(0, static_cast<size_t>(std::max(Len, 0))));
  packer.FPackLen = static_cast<int>(packer.FPackData.size());
  DownloadStepAsync<TParse_FT_DOWNLOAD_TRANS_R>(packer, 0x02, IP, &TParse_FT_DOWNLOAD_TRANS_R::FRetCode,
                                                "trans", "trans", std::move(done));
}

void TFileTransceiver::Download_EndAsync(const std::string& IP, int ResID, TCodeDone done) {
  TParse_FT_DOWNLOAD_END_S packer;
  packer.FResID = ResID;
  // The failure lines of the end step read "trans", as installers' log readers expect.
  DownloadStepAsync<TParse_FT_DOWNLOAD_END_R>(packer, 0x03, IP, &TParse_FT_DOWNLOAD_END_R::FRetCode, "end",
                                              "trans", std::move(done));
}

void TFileTransceiver::Download_CancelAsync(const std::string& IP, int ResID, TCodeDone done) {
  TParse_FT_DOWNLOAD_CANCEL_S packer;
  packer.FResID = ResID;
  using TReply = TParse_FT_DOWNLOAD_CANCEL_R;
  // Unlike the other download steps, cancel writes no log line.
  ExchangeAsync<TReply>(
      packer, kFileCode, 0x04, IP, FTimeouts.TimeOut,
      [done = std::move(done)](TExchange<TReply>& exchange) { done(exchange.CodeOr(&TReply::FRetCode)); });
}

uint8_t TFileTransceiver::Download_Req(const std::string& IP, int ResID, const std::string& FileName,
                                       const TBytes& MD5Str, int PackLen, uint32_t TotalLen) {
  return Await<uint8_t>(
      [&](TCodeDone done) { Download_ReqAsync(IP, ResID, FileName, MD5Str, PackLen, TotalLen, done); });
}

uint8_t TFileTransceiver::Download_Trans(const std::string& IP, int ResID, std::string_view Data, int Len,
                                         int PackNo) {
  return Await<uint8_t>([&](TCodeDone done) { Download_TransAsync(IP, ResID, Data, Len, PackNo, done); });
}

uint8_t TFileTransceiver::Download_End(const std::string& IP, int ResID) {
  return Await<uint8_t>([&](TCodeDone done) { Download_EndAsync(IP, ResID, done); });
}

bool TFileTransceiver::Download_Cancel(const std::string& IP, int ResID) {
  // True only when the code is 0.
  return Await<uint8_t>([&](TCodeDone done) { Download_CancelAsync(IP, ResID, done); }) == 0;
}

uint8_t TFileTransceiver::QueryRes(const std::string& IP, int ResID, TDateTime& ResTime, TBytes& MD5Str) {
  TParse_FT_QUERY_S packer;
  packer.FResID = ResID;
  auto exchange = Exchange<TParse_FT_QUERY_R>(packer, kUploadCode, 0x05, IP, FTimeouts.TimeOut);
  uint8_t state = exchange.CodeOr(&TParse_FT_QUERY_R::FRetState);
  // The out parameters change only on a reply with state 0; the state byte, or the failure code,
  // is returned either way.
  if (exchange.Answer != nullptr && state == 0) {
    MD5Str = exchange.Answer->FMD5str;
    ResTime = exchange.Answer->FResTime;
  }
  return state;
}

bool TFileTransceiver::Upgrade_Check(const std::string& IP, int ResID, TBytes& MD5Str, uint32_t& FirmSize,
                                     std::string& Version, int& RetCode) {
  TParse_FT_Upgrade_CheckVersion_S packer;
  packer.FResID = ResID;
  auto exchange = Exchange<TParse_FT_Upgrade_CheckVersion_R>(packer, kFileCode, 0x12, IP, FTimeouts.TimeOut);
  // Any parsed reply gives true, whatever its code; the caller reads RetCode.
  if (exchange.Answer == nullptr) return false;
  MD5Str = exchange.Answer->FMD5Str;
  FirmSize = exchange.Answer->FLength;
  Version = exchange.Answer->FVersion;
  RetCode = exchange.Answer->FRetCode;
  return true;
}

bool TFileTransceiver::Upgrade_Reboot(const std::string& IP, int ResID, const TBytes& MD5Str, int PackLen,
                                      uint32_t FirmSize) {
  TParse_FT_Upgrade_Reboot_S packer;
  packer.FResID = ResID;
  packer.FFirmSize = FirmSize;
  packer.FPackLen = PackLen;
  packer.FFirmMD5 = MD5Str;
  auto exchange =
      Exchange<TParse_FT_Upgrade_Reboot_R>(packer, kFileCode, 0x11, IP, FTimeouts.UpgradeRebootTimeOut);
  return exchange.Answer != nullptr && exchange.Answer->FRetCode == 0;
}

void TFileTransceiver::CollectUpgradeResults() {
  // Takes every queued command: only upgrade-finished notices are kept, and anything else picked
  // here is destroyed at the end of its iteration.
  while (std::unique_ptr<TUDPCmd> cmd = FTransfer.load()->PickCmd()) {
    if (const auto* notice = dynamic_cast<const TParse_FT_Upgrade_Finished_R*>(cmd->FParse.get()))
      FUpgradeResults.load()->List.emplace_back(cmd->FFromIP, notice->FRetCode);
  }
}

int TFileTransceiver::GetUpgradeResult(const std::string& IP) {
  // -1 when the transceiver cannot open, or when no notice from IP is waiting.
  if (FUpgradeResults == nullptr && !Open()) return -1;
  TUpgradeResults& results = *FUpgradeResults;
  std::lock_guard guard(results.Lock);
  CollectUpgradeResults();
  auto& list = results.List;
  // Takes the oldest notice from IP; later ones wait for the next call.
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == IP; });
  if (found == list.end()) return -1;
  int code = found->second;
  list.erase(found);
  return code;
}

void TFileTransceiver::ClearUpgradeResult(const std::string& IP) {
  if (FUpgradeResults == nullptr && !Open()) return;
  TUpgradeResults& results = *FUpgradeResults;
  std::lock_guard guard(results.Lock);
  CollectUpgradeResults();
  // Removes every notice from IP, however many are waiting.
  std::erase_if(results.List, [&](const auto& entry) { return entry.first == IP; });
}

bool TFileTransceiver::Upload_Req(const std::string& IP, int ResID, std::string& FileName, TBytes& MD5Str,
                                  int& PackLen, uint32_t& TotalLen) {
  TParse_FT_UPLOAD_REQ_S packer;
  packer.FResID = ResID;
  auto exchange = Exchange<TParse_FT_UPLOAD_REQ_R>(packer, kUploadCode, 0x01, IP, FTimeouts.TimeOut);
  // A nonzero code, including the kMissingFileCode that DoParse sets for a short reply, gives
  // false and leaves every out parameter untouched.
  if (exchange.Answer == nullptr || exchange.Answer->FRetCode != 0) return false;
  FileName = exchange.Answer->FFileName;
  MD5Str = exchange.Answer->FMD5Str;
  PackLen = exchange.Answer->FPackLen;
  TotalLen = exchange.Answer->FTotalLen;
  return true;
}

bool TFileTransceiver::Upload_Trans(const std::string& IP, int ResID, TBytes& PackData, int& RetLen,
                                    int PackLen, int PackNo) {
  TParse_FT_Upload_TRANS_S packer;
  packer.FResID = ResID;
  packer.FPackNo = PackNo;
  packer.FPackLen = PackLen;
  auto exchange = Exchange<TParse_FT_Upload_TRANS_R>(packer, kUploadCode, 0x02, IP, FTimeouts.TimeOut);
  const auto* reply = exchange.Answer;
  // A reply whose length differs from the PackLen asked for counts as a failure.
  if (reply == nullptr || reply->FRetCode != 0 || reply->FPackLen != PackLen) return false;
  PackData = reply->FPackData;
  RetLen = reply->FPackLen;
  return true;
}

bool TFileTransceiver::Upload_End(const std::string& IP, int ResID, int RetCode) {
  TParse_FT_Upload_END_S packer;
  packer.FResID = ResID;
  packer.FRetCode = RetCode;
  // Any parsed reply counts as success, since the reply carries no code.
  return Exchange<TParse_FT_Upload_END_R>(packer, kUploadCode, 0x03, IP, FTimeouts.TimeOut).Answer != nullptr;
}

bool TFileTransceiver::Upload_Cancel(const std::string& IP, int ResID) {
  TParse_FT_Upload_CANCEL_S packer;
  packer.FResID = ResID;
  auto exchange = Exchange<TParse_FT_Upload_CANCEL_R>(packer, kUploadCode, 0x04, IP, FTimeouts.TimeOut);
  return exchange.Answer != nullptr && exchange.Answer->FRetCode == 0;
}

}  // namespace kvz::device
