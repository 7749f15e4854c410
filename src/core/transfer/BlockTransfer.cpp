#include "BlockTransfer.h"

#include <algorithm>

#include "lang/AppLanguageUnit.h"

namespace kvz::transfer {

std::string FormatCode(std::string_view text, int code) {
  std::string result(text);
  if (size_t at = result.find("%d"); at != std::string::npos) result.replace(at, 2, std::to_string(code));
  return result;
}

std::string StepErrorText(const TStepTexts& texts, uint8_t code) {
  if (code == device::kFileSendFail) return LangText(texts.SendFail);
  if (code == device::kFileNoReply) return LangText(texts.NoReply);
  return FormatCode(LangText(texts.Refused), code);
}

void TBlockTransfer::SetContent(std::string_view content, const device::TMD5Digest& md5) {
  FContent = content;
  FMD5 = md5;
  FTotalLen.store(static_cast<int>(content.size()), std::memory_order_relaxed);
  FCurrLen = 0;
  FPackNo = 0;
}

std::string NamePart(std::string_view path) {
  size_t separator = path.find_last_of("/\\");
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

uint8_t TBlockTransfer::Request(const std::string& fileName) {
  const std::string name = NamePart(fileName);
  uint8_t code = FTransceiver->Download_Req(FIP, FResID, name, device::DigestToBytes(FMD5), FPackLen,
                                            static_cast<uint32_t>(TotalLen()));
  if (code == 0) {
    FCurrLen = 0;
    FPackNo = 0;
  }
  return code;
}

uint8_t TBlockTransfer::SendNextPack() {
  const int offset = CurrLen();
  const int length = std::min(FPackLen, TotalLen() - offset);
  uint8_t code = FTransceiver->Download_Trans(FIP, FResID, FContent.substr(offset, length), length, PackNo());
  if (code == 0) {
    FPackNo.fetch_add(1, std::memory_order_relaxed);
    FCurrLen.store(offset + length, std::memory_order_relaxed);
  }
  return code;
}

uint8_t TBlockTransfer::End() {
  return FTransceiver->Download_End(FIP, FResID);
}

void TBlockTransfer::Cancel() {
  FTransceiver->Download_Cancel(FIP, FResID);
}

}  // namespace kvz::transfer
