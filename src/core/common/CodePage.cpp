/*
 * Converts text between the program's UTF-8 and an 8-bit code page through iconv, and decodes
 * whole text files by their byte-order mark. The code page name lives in one global guarded by a
 * mutex; each conversion reads it once and then asks a per-thread cache for an iconv descriptor
 * for that pair of names. TConverter runs iconv in 4096-byte chunks and, at each sequence it
 * cannot convert, writes '?' and skips ahead by a rule the caller picks: one UTF-8 character, one
 * byte, or two bytes for UTF-16. Pure ASCII text never reaches iconv, and when ToCodePage or
 * FromCodePage gets no descriptor the text is only checked as UTF-8.
 */
#include "CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>

namespace kvz {

namespace {

std::mutex gCodePageLock;
// Starts at the default so conversions work before any SetCodePage call; read and written only
// under gCodePageLock.
std::string gCodePage = kDefaultCodePage;

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  unsigned char lead = static_cast<unsigned char>(text[0]);
  size_t length;
  uint32_t minimum;
  // An ASCII byte is a sequence of its own; a stray continuation byte (10xxxxxx) or a lead of 0xF8
  // and above matches no branch and gives 0.
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0)
    length = 2, minimum = 0x80;
  else if ((lead & 0xF0) == 0xE0)
    length = 3, minimum = 0x800;
  else if ((lead & 0xF8) == 0xF0)
    length = 4, minimum = 0x10000;
  else
    return 0;
  if (text.size() < length) return 0;
  // 0x7F >> length keeps the lead's payload bits: 5 for a two-byte lead, 4 for three, 3 for four.
  // For C3 A9, code starts at 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), values above U+10FFFF and
  // UTF-16 surrogates, which UTF-8 may not carry.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Replaces every ill-formed UTF-8 sequence by '?'.
std::string SanitizeUtf8(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  while (!text.empty()) {
    size_t length = Utf8SequenceLength(text);
    // Only one byte is dropped for a bad sequence, so a valid character right after a stray byte
    // is kept.
    if (length == 0) {
      result.push_back('?');
      length = 1;
    } else {
      result.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return result;
}

// An iconv descriptor for one direction, opened once per thread and code page.
class TConverter {
 public:
  // A failed iconv_open leaves the handle at (iconv_t)-1, which Valid tests; ConverterFor hands
  // out only valid converters.
  TConverter(const std::string& to, const std::string& from)
      : FHandle(iconv_open(to.c_str(), from.c_str())) {}
  ~TConverter() {
    if (Valid()) iconv_close(FHandle);
  }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;
  bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `input`; where a sequence cannot be converted, writes '?' and skips
  // `skipLength(rest)` input bytes.
  template <typename SkipLength>
  std::string Convert(std::string_view input, SkipLength skipLength) {
    std::string output;
    output.reserve(input.size() + 16);
    // Resets the shift state, since a cached descriptor may have been left mid-sequence by an
    // earlier call.
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    char buffer[4096];
    // iconv takes a non-const char**; the input is only read through it.
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    while (inLeft > 0) {
      char* out = buffer;
      size_t outLeft = sizeof(buffer);
      // Converts as much as fits in the buffer; `in` and `inLeft` advance past what was consumed,
      // so the next round continues from there.
      size_t result = iconv(FHandle, &in, &inLeft, &out, &outLeft);
      output.append(buffer, static_cast<size_t>(out - buffer));
      // E2BIG only means the buffer filled, which the next round drains; any other error stops at
      // the offending input sequence.
      if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
      output.push_back('?');
      // At least one byte is skipped so the loop always advances, even when skipLength gives 0 for
      // an ill-formed UTF-8 start; at most inLeft so a short tail is not overrun.
      size_t skip = std::min(inLeft, std::max<size_t>(1, skipLength(std::string_view(in, inLeft))));
      in += skip;
      inLeft -= skip;
      // Clears the partial state the failed sequence left before conversion resumes.
      iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    }
    return output;
  }

 private:
  iconv_t FHandle;
};

struct TCachedConverter {
  std::string to, from;
  std::unique_ptr<TConverter> converter;
};

// Lookups do not reorder the list, so the oldest entry is dropped first even when it is the most
// used; a returned pointer stays valid on its thread until its entry is dropped.
TConverter* ConverterFor(const std::string& to, const std::string& from) {
  // Two directions for the current code page plus the occasional explicit one fit in a short list.
  thread_local std::vector<TCachedConverter> cache;
  for (auto& entry : cache)
    if (entry.to == to && entry.from == from) return entry.converter.get();
  auto converter = std::make_unique<TConverter>(to, from);
  // A name iconv does not know is not cached, so each later request for it calls iconv_open again.
  if (!converter->Valid()) return nullptr;
  if (cache.size() >= 8) cache.erase(cache.begin());
  cache.push_back({to, from, std::move(converter)});
  return cache.back().converter.get();
}

size_t SkipOneCharacter(std::string_view rest) {
  return Utf8SequenceLength(rest);
}
size_t SkipOneByte(std::string_view) {
  return 1;
}

// Without a descriptor each 16-bit unit becomes one '?'.
std::string DecodeUtf16(std::string_view bytes, const char* encoding) {
  TConverter* converter = ConverterFor("UTF-8", encoding);
  if (converter == nullptr) return std::string(bytes.size() / 2, '?');
  // A lone surrogate or a trailing odd byte is one '?'.
  return converter->Convert(bytes, [](std::string_view) { return size_t{2}; });
}

}  // namespace

// The name is tried only as a source for conversion to UTF-8, and that descriptor stays in the
// calling thread's cache; the global changes only when iconv accepts the name.
bool SetCodePage(const std::string& name) {
  if (ConverterFor("UTF-8", name) == nullptr) return false;
  std::lock_guard guard(gCodePageLock);
  gCodePage = name;
  return true;
}

std::string GetCodePage() {
  std::lock_guard guard(gCodePageLock);
  return gCodePage;
}

std::string ToCodePage(std::string_view utf8, const std::string& codePage) {
  // Pure ASCII is copied unchanged without iconv, whatever the code page.
  if (IsAscii(utf8)) return std::string(utf8);
  TConverter* converter = ConverterFor(codePage, "UTF-8");
  // An unknown code page name still yields text, with '?' for ill-formed UTF-8, rather than
  // failing.
  if (converter == nullptr) return SanitizeUtf8(utf8);
  // A character the code page lacks costs one '?' and its whole UTF-8 sequence, not only its first
  // byte.
  return converter->Convert(utf8, SkipOneCharacter);
}

std::string FromCodePage(std::string_view bytes, const std::string& codePage) {
  if (IsAscii(bytes)) return std::string(bytes);
  TConverter* converter = ConverterFor("UTF-8", codePage);
  if (converter == nullptr) return SanitizeUtf8(bytes);
  // Each byte the code page does not define becomes one '?'.
  return converter->Convert(bytes, SkipOneByte);
}

std::string ToCodePage(std::string_view utf8) {
  return ToCodePage(utf8, GetCodePage());
}
std::string FromCodePage(std::string_view bytes) {
  return FromCodePage(bytes, GetCodePage());
}

// Only the leading bytes are looked at; UTF-16 without a mark is taken as code page text.
TTextEncoding DetectEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return TTextEncoding::UTF8;
  if (bytes.starts_with("\xFF\xFE")) return TTextEncoding::UTF16LE;
  if (bytes.starts_with("\xFE\xFF")) return TTextEncoding::UTF16BE;
  return TTextEncoding::CodePage;
}

std::string DecodeTextFile(std::string_view bytes) {
  switch (DetectEncoding(bytes)) {
    case TTextEncoding::UTF8:
      // The three mark bytes are dropped and the rest is only checked as UTF-8, not converted.
      return SanitizeUtf8(bytes.substr(3));
    case TTextEncoding::UTF16LE:
      return DecodeUtf16(bytes.substr(2), "UTF-16LE");
    case TTextEncoding::UTF16BE:
      return DecodeUtf16(bytes.substr(2), "UTF-16BE");
    case TTextEncoding::CodePage:
      break;
  }
  return FromCodePage(bytes);
}

// A CR directly followed by LF is one break, so "a\r\r\nb" gives "a", "", "b". Empty text gives no
// lines, and a final break leaves start equal to the size, so no empty last line is added.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace kvz
