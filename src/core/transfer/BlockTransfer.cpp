/*
 * Carries one content to one device over the shared file-transfer client in four steps: the
 * request, which resets the counters only once the device accepts it, then each block cut from the
 * content at the confirmed length, then the end, and a cancel that ignores its answer. The
 * counters move only inside the success callbacks, so a refused step leaves offset and block
 * number where they were. StepErrorText turns a failed code into the caller's language text.
 */
#include "BlockTransfer.h"

#include <algorithm>

#include "lang/AppLanguageUnit.h"

namespace kvz::transfer {

std::string FormatCode(std::string_view text, int code) {
  std::string result(text);
  // Only the first "%d" is replaced, and a text without one comes back unchanged. For example,
  // "Refused (%d)" with 7 gives "Refused (7)".
  if (size_t at = result.find("%d"); at != std::string::npos) result.replace(at, 2, std::to_string(code));
  return result;
}

std::string StepErrorText(const TStepTexts& texts, uint8_t code) {
  // 255 and 254 are the client's own codes. Every other code is the device's and is written into
  // the Refused text.
  if (code == device::kFileSendFail) return LangText(texts.SendFail);
  if (code == device::kFileNoReply) return LangText(texts.NoReply);
  return FormatCode(LangText(texts.Refused), code);
}

void TBlockTransfer::SetContent(std::string_view content, const device::TMD5Digest& md5) {
  FContent = content;
  FMD5 = md5;
  // A new content starts at offset 0 and block 0, whatever an earlier transfer left.
  FTotalLen.store(static_cast<int>(content.size()), std::memory_order_relaxed);
  FCurrLen = 0;
  FPackNo = 0;
}

std::string NamePart(std::string_view path) {
  size_t separator = path.find_last_of("/\\");
  // "C:\pkg\fw.zip" and "pkg/fw.zip" both give "fw.zip". A path ending in a separator gives an
  // empty name.
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

void TBlockTransfer::RequestAsync(const std::string& fileName, device::TCodeDone done) {
  FTransceiver->Download_ReqAsync(FIP, FResID, NamePart(fileName), device::DigestToBytes(FMD5), FPackLen,
                                  static_cast<uint32_t>(TotalLen()),
                                  [this, done = std::move(done)](uint8_t code) {
                                    if (code == 0) {
                                      FCurrLen = 0;
                                      FPackNo = 0;
                                    }
                                    done(code);
                                  });
}

void TBlockTransfer::SendNextPackAsync(device::TCodeDone done) {
  const int offset = CurrLen();
  // The last block is shorter: 2500 bytes in 1024-byte blocks go as 1024, 1024 and 452. An empty
  // content sends one block of length 0.
  const int length = std::min(FPackLen, TotalLen() - offset);
  FTransceiver->Download_TransAsync(FIP, FResID, FContent.substr(offset, length), length, PackNo(),
                                    [this, offset, length, done = std::move(done)](uint8_t code) {
                                      if (code == 0) {
                                        FPackNo.fetch_add(1, std::memory_order_relaxed);
                                        FCurrLen.store(offset + length, std::memory_order_relaxed);
                                      }
                                      done(code);
                                    });
}

void TBlockTransfer::EndAsync(device::TCodeDone done) {
  FTransceiver->Download_EndAsync(FIP, FResID, std::move(done));
}

void TBlockTransfer::CancelAsync(std::function<void()> done) {
  FTransceiver->Download_CancelAsync(FIP, FResID, [done = std::move(done)](uint8_t) { done(); });
}

}  // namespace kvz::transfer
