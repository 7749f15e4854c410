// Arbitrary device bytes through the decoder of every data type; the first byte picks the type. A byte
// the decoder shows must encode back to the same byte for the one-byte integer types.

#include "LibraryFuzzInput.h"
#include "library/ValueCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int dataType = data[0] % 30;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string text;
  if (kvz::fuzz::Refused([&] { text = kvz::DecodeValue(dataType, bytes, "old"); })) return 0;
  if (dataType >= 2 && dataType <= 5 && bytes.size() == 1 && kvz::EncodeValue(dataType, text) != bytes)
    std::abort();
  kvz::fuzz::Refused([&] { kvz::EncodeValue(dataType, text); });
  return 0;
}
