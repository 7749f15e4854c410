#pragma once

// The transfer of one content to one device, shared by the resource download and the firmware upgrade:
// the request, the blocks one at a time (each after the previous one was confirmed) and the end, each
// turned into the caller's error text when it fails. Each step blocks, or reports its code to a callback
// on the engine's receiving thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/MyUtilityUnit.h"
#include "device/FileTransceiver.h"
#include "device/MD5Unit.h"

namespace kvz::transfer {

inline constexpr int kPackLen = 1024;

// The language keys of one step's error texts: not delivered (255), no reply (254), the device's code
// (a text with "%d" in place of the code).
struct TStepTexts {
  std::string_view SendFail, NoReply, Refused;
};

struct TTransferTexts {
  TStepTexts Request, Pack, End;
};

// The current-language text for a failed step's code.
std::string StepErrorText(const TStepTexts& texts, uint8_t code);
// The file name without its folders, whichever separator they use.
std::string NamePart(std::string_view path);
// `text` with its first "%d" replaced by `code` in decimal.
std::string FormatCode(std::string_view text, int code);

class TBlockTransfer {
 public:
  // The content is not copied; the caller keeps it alive and unchanged while the transfer runs.
  void SetContent(std::string_view content, const device::TMD5Digest& md5);

  // Each step gives the file-transfer client's code: 0 accepted, 254 no reply, 255 not delivered, other
  // values the device's code.
  void RequestAsync(const std::string& fileName, device::TCodeDone done);
  // Sends the next block; on success the counters move on.
  void SendNextPackAsync(device::TCodeDone done);
  void EndAsync(device::TCodeDone done);
  // Tells the device to drop the partial content; the answer does not matter.
  void CancelAsync(std::function<void()> done);
  uint8_t Request(const std::string& fileName) {
    return FTransceiver->Await<uint8_t>(
        [&](device::TCodeDone done) { RequestAsync(fileName, std::move(done)); });
  }
  uint8_t SendNextPack() {
    return FTransceiver->Await<uint8_t>([&](device::TCodeDone done) { SendNextPackAsync(std::move(done)); });
  }
  uint8_t End() {
    return FTransceiver->Await<uint8_t>([&](device::TCodeDone done) { EndAsync(std::move(done)); });
  }
  void Cancel() { FTransceiver->Download_Cancel(FIP, FResID); }
  bool AllSent() const { return CurrLen() >= TotalLen(); }

  // Blocks of the whole content (at least 0), and blocks confirmed so far.
  int PackCount() const {
    const int total = TotalLen();
    return total / FPackLen + (total % FPackLen != 0 ? 1 : 0);
  }
  int PackNo() const { return FPackNo.load(std::memory_order_relaxed); }
  int TotalLen() const { return FTotalLen.load(std::memory_order_relaxed); }
  int CurrLen() const { return FCurrLen.load(std::memory_order_relaxed); }
  const device::TMD5Digest& MD5() const { return FMD5; }

  std::shared_ptr<device::TFileTransceiver> FTransceiver;
  std::string FIP;
  uint16_t FResID = 0;
  int FPackLen = kPackLen;

 private:
  std::string_view FContent;
  device::TMD5Digest FMD5{};
  // The firmware upgrade measures its package on the worker while the window reads the progress.
  std::atomic<int> FTotalLen{0};
  std::atomic<int> FCurrLen{0};
  std::atomic<int> FPackNo{0};
};

}  // namespace kvz::transfer
