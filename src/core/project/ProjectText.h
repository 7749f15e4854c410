#pragma once

// Text helpers of the project model: strict decimal numbers, name reversal for right-to-left devices and
// the case folding used to compare table rows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvz {

// An optional sign followed by one or more decimal digits, within the 32-bit signed range; no blanks.
std::optional<int32_t> ParseDecimal(std::string_view text);
// As ParseDecimal; anything else raises EConvertError "<what> "<text>" is not a number".
int32_t StrToInt(std::string_view text, std::string_view what);

// The characters of a UTF-8 text in the opposite order; a character (also one outside the BMP) stays
// whole. Invalid bytes are kept as single characters.
std::string ReverseText(std::string_view utf8);

// Tab, CR and LF: the only control characters that XML 1.0, and so the project file, can hold.
constexpr bool IsXmlLineControl(char c) {
  return c == '\t' || c == '\r' || c == '\n';
}
// The text without the other control characters: what a name or input typed, pasted or imported keeps.
std::string WithoutControlChars(std::string_view text);

// Lower-case form of a UTF-8 text for case-insensitive comparisons (Unicode simple case mapping).
std::string FoldCase(std::string_view utf8);

}  // namespace kvz
