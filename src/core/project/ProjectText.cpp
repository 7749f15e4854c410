/*
 * Text helpers that walk UTF-8 one character at a time. CharLength decides how many bytes form a
 * character, so ReverseText and FoldCase move or fold a multibyte character as a unit and treat an
 * invalid byte alone. FoldCase lowers ASCII itself. It decodes other characters with DecodeChar,
 * passes them to towlower_l in a locale built once per process, and re-encodes them with
 * AppendChar. ParseDecimal and StrToInt accept only strict decimal text in the int32 range.
 * WithoutControlChars drops bytes below 0x20 except tab, CR and LF.
 */
#include "ProjectText.h"

#include <locale.h>
#include <wctype.h>

#include <limits>

#include "common/ConvertError.h"

namespace kvz {

namespace {

// Length of the UTF-8 character starting at `text[0]` (1 for an invalid or truncated lead byte).
size_t CharLength(std::string_view text) {
  unsigned char lead = static_cast<unsigned char>(text[0]);
  // A lead byte below 0xC0 (ASCII or a stray continuation byte) gives 1, 0xC0–0xDF gives 2,
  // 0xE0–0xEF gives 3 and 0xF0–0xF7 gives 4; anything above gives 1. For example 0xE4 gives 3.
  size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
  // A sequence cut off by the end of the text, or one holding a byte that is not 10xxxxxx, counts
  // as one byte. The caller then steps past only the lead byte.
  if (length > text.size()) return 1;
  for (size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  return length;
}

uint32_t DecodeChar(std::string_view text, size_t length) {
  unsigned char lead = static_cast<unsigned char>(text[0]);
  if (length == 1) return lead;
  // The mask keeps the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4. Each
  // continuation byte then adds 6 bits. For example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return code;
}

void AppendChar(std::string& out, uint32_t code) {
  // Encodes one code point in 1 to 4 bytes, the reverse of DecodeChar.
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// A locale with Unicode case tables, independent of the user's environment; nullptr when the C library
// has none (then only ASCII letters fold).
locale_t UnicodeLocale() {
  // The static is initialised once, on the first call. If both locales are missing it stays null,
  // and FoldCase then folds only ASCII.
  static locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return made != static_cast<locale_t>(0)
               ? made
               : newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
  }();
  return locale;
}

}  // namespace

std::optional<int32_t> ParseDecimal(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // Accumulates in 64 bits and stops once the value passes INT32_MAX + 1, so a long run of digits
  // cannot overflow. The extra 1 lets "-2147483648" through.
  int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  // text is not empty here, because digits is not empty.
  if (text[0] == '-') value = -value;
  // "2147483648" passes the loop but is refused here; "-2147483648" is negated first and accepted.
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t StrToInt(std::string_view text, std::string_view what) {
  if (auto value = ParseDecimal(text)) return *value;
  throw EConvertError(std::string(what) + " \"" + std::string(text) + "\" is not a number");
}

std::string ReverseText(std::string_view utf8) {
  // Each character is copied into the slot that ends at `end`, which then moves left. "aé" (61 C3
  // A9) becomes C3 A9 61.
  std::string reversed(utf8.size(), '\0');
  size_t end = utf8.size();
  for (size_t i = 0; i < utf8.size();) {
    size_t length = CharLength(utf8.substr(i));
    end -= length;
    reversed.replace(end, length, utf8.substr(i, length));
    i += length;
  }
  return reversed;
}

std::string FoldCase(std::string_view utf8) {
  std::string folded;
  folded.reserve(utf8.size());
  locale_t locale = UnicodeLocale();
  for (size_t i = 0; i < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // ASCII folds without the locale, so A–Z always become a–z.
    if (lead < 0x80) {
      folded.push_back(lead >= 'A' && lead <= 'Z' ? static_cast<char>(lead + 32) : static_cast<char>(lead));
      ++i;
      continue;
    }
    size_t length = CharLength(utf8.substr(i));
    // Invalid bytes, and every non-ASCII character when no locale exists, are copied unchanged.
    if (length == 1 || locale == static_cast<locale_t>(0)) {
      folded.append(utf8.substr(i, length));
    } else {
      // The folded character is re-encoded, so the output may differ in byte length from the
      // input.
      AppendChar(folded, static_cast<uint32_t>(
                             towlower_l(static_cast<wint_t>(DecodeChar(utf8.substr(i), length)), locale)));
    }
    i += length;
  }
  return folded;
}

std::string WithoutControlChars(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 || IsXmlLineControl(c)) kept += c;
  return kept;
}

}  // namespace kvz
