#pragma once

// Byte and text helpers shared by every module: hexadecimal text, big-endian integers, tick counts,
// decimal and IPv4 text tests, Booleans and locale-independent date texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvz {

// Bytes are held in std::string (8-bit clean); these helpers never interpret them as text.
using TBytes = std::string;

// "0A1B..." : two upper-case digits per byte, no separators.
std::string BytesToHex(std::string_view bytes);
// Inverse of BytesToHex; accepts either letter case. Returns nothing for odd length or a non-hex digit.
std::optional<TBytes> HexToBytes(std::string_view hex);

// The low `count` bytes of `value`, most significant first (count 0..8).
TBytes IntToBytes(uint64_t value, int count);
// Big-endian number from up to 8 bytes; empty gives 0.
uint64_t BytesToInt(std::string_view bytes);

// Milliseconds of the steady clock, as a 32-bit counter that wraps.
uint32_t GetTick();
// Milliseconds from `start` to `now`, correct across the 32-bit wrap.
inline uint32_t TickElapsed(uint32_t start, uint32_t now) {
  return now - start;
}
inline uint32_t TickElapsed(uint32_t start) {
  return TickElapsed(start, GetTick());
}

// Decimal text of `value` padded with leading zeros to `width`; a longer number is written whole.
std::string ZeroPad(int64_t value, int width);
// True when every character is 0..9 (an empty text passes).
bool IsDigits(std::string_view text);

// The classic dotted IPv4 parser: one to four parts, each decimal, octal (leading 0) or hexadecimal
// (0x); the last part fills the remaining bytes ("1.2.3" is 1.2.0.3). Blanks are ignored. Returns the
// address in host order.
std::optional<uint32_t> ParseIPv4(std::string_view text);
// True when `text` parses as above and is not 255.255.255.255.
bool IsIPv4Text(std::string_view text);
// Dotted text without leading zeros of a host-order address.
std::string IPv4ToText(uint32_t address);
// Four bytes, first octet first, of a text the parser accepts; 0.0.0.0 for anything else.
TBytes IPv4TextToBytes(std::string_view text);
// Dotted text of four bytes (missing bytes read as 0).
std::string IPv4BytesToText(std::string_view bytes);

// True exactly when the upper-cased text is "TRUE".
bool StrToBool(std::string_view text);
// Trims blanks, tabs and line breaks at both ends.
std::string Trim(std::string_view text);
std::string UpperCase(std::string_view text);           // ASCII letters only
bool SameText(std::string_view a, std::string_view b);  // ASCII case-insensitive equality

// A calendar date and time, independent of the user's locale and time zone settings.
struct TDateTime {
  int Year = 1899, Month = 12, Day = 30;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;

  static TDateTime Now();  // local time
  bool IsMidnight() const { return Hour == 0 && Minute == 0 && Second == 0 && MilliSecond == 0; }
  bool IsValid() const;
  friend bool operator==(const TDateTime&, const TDateTime&) = default;
};

std::string FormatDate_yyyy_MM_dd(const TDateTime& value);  // "2026-12-10"
std::string FormatDate_MMddyyyy(const TDateTime& value);    // "12/10/2026"
std::string FormatTime_HHmmss(const TDateTime& value);      // "08:05:09"
// "yyyy-MM-dd HH:mm:ss", the time left out at exactly midnight.
std::string FormatDateTimeISO(const TDateTime& value);
// Reads "yyyy-MM-dd" optionally followed by a blank and "HH:mm:ss"; nothing for another text or an
// impossible date.
std::optional<TDateTime> ParseDateTimeISO(std::string_view text);
// Reads "MM/dd/yyyy" optionally followed by a blank and "HH:mm:ss".
std::optional<TDateTime> ParseDateTimeUS(std::string_view text);

}  // namespace kvz
