/*
 * Checks firmware packages with libzip, reading only the "upgrade.ini" entry of the zip in memory,
 * and loads a package once together with its MD5. It then drives one device's upgrade as a state
 * machine. Each DownloadProcess call runs the step of the current state: load, device-type check,
 * request, one block, end, reboot order, notice wait, version check. Each call returns the pause
 * in ms before the next call. Fail stores the code and text before moving to fdsError, so whoever
 * sees that state finds the error already set. The functions at the end stop the workers before
 * the network engines.
 */
#include "FirmDownloader.h"

#include <zip.h>

#include <algorithm>
#include <vector>

#include "common/CodePage.h"
#include "common/FileUtil.h"
#include "device/DeviceParamParse.h"
#include "lang/AppLanguageUnit.h"
#include "net/UDPCmdTransfer.h"
#include "transfer/ResDownloader.h"

namespace kvz::transfer {

namespace {

using namespace langkey;

// Per step: not delivered, no reply, refused. Each row has its own keys for request, block and
// end.
constexpr TTransferTexts kUpgradeTexts{
    {DM_ERR_Upgrade_ReqSend, DM_ERR_Upgrade_ReqNoReply, DM_ERR_Upgrade_ReqFail},
    {DM_ERR_Upgrade_SendPack, DM_ERR_Upgrade_TransPackNoReply, DM_ERR_Upgrade_TransBreak},
    {DM_ERR_Upgrade_SendEnd, DM_ERR_Upgrade_EndNoReply, DM_ERR_Upgrade_EndFail},
};

constexpr uint8_t kDeviceBusy = 1;  // version check: still installing, ask again

TFirmwareCheck Invalid(std::string problem) {
  TFirmwareCheck check;
  check.Problem = std::move(problem);
  return check;
}

struct TZipCloser {
  // zip_discard closes the archive without writing anything back, which suits an archive opened
  // only for reading.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using TZipArchive = std::unique_ptr<zip_t, TZipCloser>;

bool IsUpgradeIni(std::string_view entryName) {
  size_t slash = entryName.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? entryName : entryName.substr(slash + 1);
  // Packages are made on systems whose file names ignore letter case.
  return SameText(name, "upgrade.ini");
}

// The first "upgrade.ini" of the archive, at any depth, read whole and checked against its stored CRC.
TFirmwareCheck ReadUpgradeIni(zip_t* archive) {
  // Entries are scanned by index, and the first name that matches wins, even when a later entry
  // would read well.
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(index), 0);
    if (name == nullptr || !IsUpgradeIni(name)) continue;
    zip_stat_t stat;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
      return Invalid("upgrade.ini cannot be read");
    if (stat.size > kMaxUpgradeIniSize) return Invalid("upgrade.ini is larger than 64 KiB");
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) return Invalid("upgrade.ini cannot be read: " + std::string(zip_strerror(archive)));
    std::string text(stat.size, '\0');
    zip_int64_t read = zip_fread(file, text.data(), text.size());
    // One byte more must give end of file; reading to the end also checks the CRC.
    char extra = 0;
    // When the first read came up short, `after` is set to -1, so the damaged case below is taken
    // without reading again. An entry longer than its stored size makes the extra read return 1,
    // which is also damaged.
    zip_int64_t after = read == static_cast<zip_int64_t>(text.size()) ? zip_fread(file, &extra, 1) : -1;
    zip_fclose(file);
    if (read != static_cast<zip_int64_t>(text.size()) || after != 0) return Invalid("upgrade.ini is damaged");
    return ParseUpgradeIni(text);
  }
  return Invalid("the archive holds no upgrade.ini");
}

TFirmwareCheck CheckOpened(zip_t* archive, zip_error_t& error) {
  // `error` holds the reason zip_open gave. When the archive opened, it is not used.
  if (archive == nullptr)
    return Invalid("not a valid zip archive: " + std::string(zip_error_strerror(&error)));
  return ReadUpgradeIni(archive);
}

}  // namespace

TFirmwareCheck ParseUpgradeIni(std::string_view text) {
  const std::vector<std::string> lines = SplitLines(DecodeTextFile(text));
  std::optional<std::string> devType, version;
  for (size_t i = 0; i < lines.size(); ++i) {
    // A header on the last line gives no value.
    std::string value = i + 1 < lines.size() ? lines[i + 1] : std::string();
    if (lines[i] == "[DEVICE TYPE]") devType = value;
    if (lines[i] == "[FIREWARE VER]") version = value;
  }
  // A header followed by an empty line counts as missing.
  if (!devType || devType->empty()) return Invalid("upgrade.ini names no device type under [DEVICE TYPE]");
  if (!version || version->empty()) return Invalid("upgrade.ini names no version under [FIREWARE VER]");
  TFirmwareCheck check;
  check.Valid = true;
  check.DevType = *devType;
  check.Version = *version;
  return check;
}

TFirmwareCheck CheckFirmwarePackage(const std::filesystem::path& file) {
  int code = 0;
  // ZIP_CHECKCONS makes libzip check the archive's consistency when it opens. On failure `code`
  // holds the reason, and the unique_ptr holds null.
  TZipArchive archive(zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  zip_error_t error;
  // The error is built from the code, so CheckOpened can explain a failed open the same way for
  // both entry points.
  zip_error_init_with_code(&error, code);
  TFirmwareCheck check = CheckOpened(archive.get(), error);
  zip_error_fini(&error);
  return check;
}

TFirmwareCheck CheckFirmwareBytes(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // With freep 0 libzip never frees `bytes`, so the caller's buffer must outlive the check.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  TZipArchive archive(source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr);
  // When the open fails, the source still belongs to this code and is freed here. Once the open
  // succeeds, the archive owns it.
  if (source != nullptr && !archive) zip_source_free(source);
  TFirmwareCheck check = CheckOpened(archive.get(), error);
  zip_error_fini(&error);
  return check;
}

std::shared_ptr<const TFirmPackage> LoadFirmPackage(const std::filesystem::path& file) {
  // One byte more than the bound is read, so a file exactly at the bound passes and one byte over
  // is flagged TooLarge.
  std::optional<std::string> bytes = ReadFileBytes(file, kMaxFirmwareBytes + 1);
  if (!bytes) return nullptr;
  auto package = std::make_shared<TFirmPackage>();
  package->TooLarge = bytes->size() > kMaxFirmwareBytes;
  if (package->TooLarge) return package;
  package->Data = std::move(*bytes);
  package->MD5 = device::DigestOfText(package->Data);
  return package;
}

bool VersionMatches(std::string_view reported, std::string_view devType, std::string_view firmVersion) {
  // With device type "X100" and version "2.1", "2.1" and "X100 2.1" match. "x100 2.1" and "X100
  // 2.1" do not.
  return reported == firmVersion || reported == std::string(devType) + " " + std::string(firmVersion);
}

std::string_view UpgradeCheckFailure(const TFirmReport& reported, const TFirmReport& package,
                                     std::string_view devType) {
  // The order is the version, then the size, then the digest. The first difference is the one
  // reported.
  if (!VersionMatches(reported.Version, devType, package.Version)) return DM_ERR_Upgrade_InvalidVersion;
  if (reported.Size != package.Size) return DM_ERR_Upgrade_LenError;
  if (reported.MD5 != package.MD5) return DM_ERR_Upgrade_MD5Check;
  return {};
}

void TFirmDownloader::SetFirmFile(const std::filesystem::path& file) {
  SetFirmPackage(LoadFirmPackage(file), file);
}

void TFirmDownloader::SetFirmPackage(std::shared_ptr<const TFirmPackage> package,
                                     const std::filesystem::path& file) {
  FFirmStream = std::move(package);
  FFirmFile = file;
}

void TFirmDownloader::Fail(TFirmDownloaderError code, std::string text) {
  FErrorCode = code;
  FErrorStr = std::move(text);
  MoveTo(fdsError);
}

int TFirmDownloader::DownloadProcess() {
  switch (State()) {
    case fdsNone:
      // The load returns right away with no pause, whether it failed or moved to fdsLoad.
      return LoadStep();
    case fdsLoad:
      VerifyStep();
      break;
    case fdsVerify:
      // Only the name part of the path reaches the device.
      if (uint8_t code = Request(FFirmFile.string()); code != 0) {
        Fail(fdeReqRefuse, StepErrorText(kUpgradeTexts.Request, code));
      } else {
        FErrorCount = 0;
        MoveTo(fdsTrans);
      }
      break;
    case fdsTrans:
      if (uint8_t code = SendNextPack(); code != 0) {
        // The device is told to drop the partial package before the error is recorded.
        CancelDownload();
        Fail(fdeBadPackTrans, StepErrorText(kUpgradeTexts.Pack, code));
      } else if (AllSent()) {
        MoveTo(fdsEnd);
      }
      break;
    case fdsEnd:
      if (uint8_t code = End(); code != 0) {
        CancelDownload();
        Fail(fdeBadCRC, StepErrorText(kUpgradeTexts.End, code));
      } else {
        MoveTo(fdsReboot);
      }
      break;
    case fdsReboot:
      // A notice left over from an earlier upgrade of this device must not end the wait.
      FTransceiver->ClearUpgradeResult(FIP);
      if (!FTransceiver->Upgrade_Reboot(FIP, FResID, device::DigestToBytes(MD5()), FPackLen,
                                        static_cast<uint32_t>(TotalLen()))) {
        Fail(fdeUpgrade, LangText(DM_ERR_Upgrade_Reboot));
        break;
      }
      // The wait for the notice is timed from the moment the reboot order was accepted.
      FRebootWaitStart = FClock.Tick();
      MoveTo(fdsRebootWait);
      break;
    case fdsRebootWait:
      return RebootWaitStep();
    case fdsCheckVersion:
      return CheckVersionStep();
    case fdsDone:
    case fdsError:
      break;
  }
  return 0;
}

int TFirmDownloader::LoadStep() {
  // The size check comes first because a package that is too large keeps no data. Otherwise it
  // would be reported as a failed load.
  if (FFirmStream && FFirmStream->TooLarge) {
    Fail(fdeBadFile, LangText(DM_ERR_Upgrade_FirmTooLarge));
    return 0;
  }
  if (!FFirmStream || FFirmStream->Data.empty()) {
    Fail(fdeBadFile, LangText(DM_ERR_Upgrade_FailLoadFirmware));
    return 0;
  }
  // SetContent keeps only a view of the data. FFirmStream holds the shared package alive for the
  // whole transfer.
  SetContent(FFirmStream->Data, FFirmStream->MD5);
  MoveTo(fdsLoad);
  return 0;
}

void TFirmDownloader::VerifyStep() {
  // An empty type means the device did not answer.
  std::string devType = FParamTransceiver->GetDevType(FIP, device::kNodeSelfAddr);
  if (devType.empty())
    Fail(fdeOffline, LangText(DM_ERR_Upgrade_DevOffline));
  else if (devType != FDevType)
    Fail(fdeBadDevType, LangText(DM_ERR_Upgrade_InvalideDevType));
  else
    MoveTo(fdsVerify);
}

int TFirmDownloader::RebootWaitStep() {
  // The notice's own code does not decide: the version check does. A device that never sends the notice
  // is asked after a generous bound instead of being waited for for ever.
  if (FTransceiver->GetUpgradeResult(FIP) < 0 &&
      TickElapsed(FRebootWaitStart, FClock.Tick()) < static_cast<uint32_t>(FTimings.RebootWaitLimit))
    return FTimings.RebootPoll;
  FErrorCount = 0;
  MoveTo(fdsCheckVersion);
  return 0;
}

int TFirmDownloader::CheckVersionStep() {
  TFirmReport reported;
  int retCode = 0;
  if (!FTransceiver->Upgrade_Check(FIP, FResID, reported.MD5, reported.Size, reported.Version, retCode)) {
    // With CheckAttempts 6, the first five unanswered checks return CheckRetry, and the sixth ends
    // the upgrade.
    if (++FErrorCount < FTimings.CheckAttempts) return FTimings.CheckRetry;
    Fail(fdeUpgrade, LangText(DM_ERR_CheckVersionFail));
    return 0;
  }
  FErrorCount = 0;  // an answer ends a row of unanswered checks
  // A busy answer does not count as unanswered. Only the time since the first busy answer limits
  // it.
  if (retCode == kDeviceBusy) return BusyStep();
  FBusySince.reset();
  if (retCode != 0) {
    Fail(fdeUpgrade, LangText(DM_ERR_UpgradeFail));
    return 0;
  }
  // The package side of the comparison is the expected version, the length sent and the digest
  // sent.
  TFirmReport package{FFirmversion, static_cast<uint32_t>(TotalLen()), device::DigestToBytes(MD5())};
  if (std::string_view failure = UpgradeCheckFailure(reported, package, FDevType); !failure.empty())
    Fail(fdeUpgrade, LangText(failure));
  else
    MoveTo(fdsDone);
  return 0;
}

int TFirmDownloader::BusyStep() {
  // Installing takes minutes at most: a device busy for ever must not keep the upgrade for ever.
  const uint32_t now = FClock.Tick();
  // The timer starts at the first busy answer and keeps running through later ones. A non-busy
  // answer clears it.
  if (!FBusySince) FBusySince = now;
  if (TickElapsed(*FBusySince, now) < static_cast<uint32_t>(FTimings.BusyLimit)) return FTimings.CheckRetry;
  Fail(fdeUpgrade, LangText(DM_ERR_Upgrade_BusyTooLong));
  return 0;
}

int TFirmDownloader::CurrStep() const {
  const TFirmDownloaderState state = State();
  switch (state) {
    case fdsLoad:
      return 1;
    case fdsVerify:
      return 2;
    case fdsTrans:
    case fdsEnd:
    case fdsReboot:
    case fdsRebootWait:
    case fdsCheckVersion:
      // Each state after fdsTrans adds one. For example, 3 confirmed blocks in fdsTrans give 6. In
      // fdsCheckVersion all PackCount blocks are confirmed, so it gives PackCount + 7, one short
      // of TotalStep.
      return PackNo() + 3 + (state - fdsTrans);
    case fdsDone:
      return TotalStep();
    default:
      // fdsNone and fdsError show no progress.
      return 0;
  }
}

bool TFirmDownloadThread::Ended() const {
  TFirmDownloaderState state = FDownloader.State();
  return state == fdsDone || state == fdsError;
}

void TFirmDownloadThread::AfterStop() {
  TFirmDownloaderState state = FDownloader.State();
  // Only these states leave a partial package on the device, so only they need a cancel.
  if (state == fdsTrans || state == fdsEnd) FDownloader.CancelDownload();
}

bool TFirmDownloadManager::HasRunning(const std::string& refID) const {
  return std::any_of(begin(), end(), [&](const auto& thread) {
    return thread->IsRunning() && thread->Downloader().FRefID == refID;
  });
}

TFirmDownloadManager& FirmDownloadManager() {
  // Reaching the engine manager first constructs it before this static, so C++ destroys this
  // manager, and the transfers it cancels, before the engines.
  net::TransferManager();
  static TFirmDownloadManager manager;
  return manager;
}

void StopAllTransferWorkers() {
  ResDownloadManager().StopAll();
  ResCheckManager().StopAll();
  FirmDownloadManager().StopAll();
}

void ShutdownTransfers() {
  // The workers stop first because their cancels still go through the engines stopped next.
  StopAllTransferWorkers();
  net::TransferManager().StopAll();
}

}  // namespace kvz::transfer
