// Arbitrary display texts through the encoder of every data type; the first byte picks the type.

#include "LibraryFuzzInput.h"
#include "library/ValueCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  int dataType = data[0] % 30;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  kvz::TBytes bytes;
  if (kvz::fuzz::Refused([&] { bytes = kvz::EncodeValue(dataType, text); })) return 0;
  // Whatever the encoder writes the decoder can read, except impossible dates it refuses by design.
  kvz::fuzz::Refused([&] { kvz::DecodeValue(dataType, bytes, text); });
  return 0;
}
