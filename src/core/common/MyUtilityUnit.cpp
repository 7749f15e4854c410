/*
 * Implements the shared byte, text, IPv4 and date helpers, reading hex digits, letter case and
 * date fields by hand over ASCII rather than through locale-dependent library calls. The IPv4
 * parser drops blanks, splits at dots, reads each part with ParseIPv4Part and then checks every
 * part against the bytes left for it. Date parsing runs through ParseDateTimeAt, which takes the
 * field positions and separator of one layout, so the ISO and US readers differ only in their
 * arguments; every parsed value must pass TDateTime::IsValid.
 */
#include "MyUtilityUnit.h"

#include <chrono>
#include <ctime>
#include <utility>

namespace kvz {

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// One part of a dotted address in the classic parser's forms: 0x.. hexadecimal, 0.. octal, else decimal.
std::optional<uint64_t> ParseIPv4Part(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int base = 10;
  // "010" reads as octal 8; "0" alone stays decimal because the tests need a second character;
  // "08" fails since 8 is not an octal digit.
  if (part.size() > 1 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    base = 16;
    part.remove_prefix(2);
    if (part.empty()) return 0;  // "0x" alone reads as zero, as the classic parser does
  } else if (part.size() > 1 && part[0] == '0') {
    base = 8;
    part.remove_prefix(1);
  }
  uint64_t value = 0;
  for (char c : part) {
    int digit = HexDigitValue(c);
    if (digit < 0 || digit >= base) return std::nullopt;
    value = value * base + digit;
    // Stops once the value passes 32 bits, so a long run of digits cannot overflow the 64-bit
    // value.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return value;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2000 and 2024 give February 29 days, 1900 gives 28. Month must already be
  // 1..12, which the && order in IsValid ensures.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

// Reads exactly `width` digits at `pos`.
std::optional<int> ReadFixedNumber(std::string_view text, size_t pos, size_t width) {
  // Digits only: a sign or blank fails, so "2024-1-05" is refused rather than read loosely.
  if (pos + width > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Reads "HH:mm:ss" at `pos` into `value`; the text must end there.
bool ReadTimePart(std::string_view text, size_t pos, TDateTime& value) {
  // Hour, minute and second are only read here; IsValid checks their ranges later.
  if (text.size() != pos + 8 || text[pos + 2] != ':' || text[pos + 5] != ':') return false;
  auto h = ReadFixedNumber(text, pos, 2), m = ReadFixedNumber(text, pos + 3, 2),
       s = ReadFixedNumber(text, pos + 6, 2);
  if (!h || !m || !s) return false;
  value.Hour = *h;
  value.Minute = *m;
  value.Second = *s;
  return true;
}

struct TDateLayout {
  size_t Year, Month, Day;  // positions of the four-digit year and the two-digit month and day
};

// A 10-character date in the given layout, optionally followed by a blank and "HH:mm:ss".
std::optional<TDateTime> ParseDateTimeAt(std::string_view text, TDateLayout layout, char separator,
                                         std::pair<size_t, size_t> separatorAt) {
  const size_t kDateLength = 10;
  // Both separator positions are below 10, so once the length test passes they are in range.
  if (text.size() < kDateLength || text[separatorAt.first] != separator ||
      text[separatorAt.second] != separator)
    return std::nullopt;
  auto y = ReadFixedNumber(text, layout.Year, 4), m = ReadFixedNumber(text, layout.Month, 2),
       d = ReadFixedNumber(text, layout.Day, 2);
  if (!y || !m || !d) return std::nullopt;
  // Starts from the default TDateTime, whose zero time is kept when no time follows.
  TDateTime value;
  value.Year = *y;
  value.Month = *m;
  value.Day = *d;
  // After the date only a blank and a full time may follow: "2024-05-01T10:00:00" fails on the
  // 'T'.
  if (text.size() > kDateLength && (text[kDateLength] != ' ' || !ReadTimePart(text, kDateLength + 1, value)))
    return std::nullopt;
  // Refuses impossible values such as 2023-02-29 or 24:00:00.
  if (!value.IsValid()) return std::nullopt;
  return value;
}

}  // namespace

std::string BytesToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    // The high nibble is the first digit: byte 0xA7 gives "A7".
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 0x0F]);
  }
  return hex;
}

std::optional<TBytes> HexToBytes(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  TBytes bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigitValue(hex[i]), lo = HexDigitValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "a7" gives 10 * 16 + 7 = 167.
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

TBytes IntToBytes(uint64_t value, int count) {
  TBytes bytes(static_cast<size_t>(count), '\0');
  // Fills from the last byte backwards so the result is big-endian: IntToBytes(0x1234, 3) gives 00
  // 12 34, and bits above `count` bytes are dropped.
  for (int i = count - 1; i >= 0; --i) {
    bytes[static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
  return bytes;
}

uint64_t BytesToInt(std::string_view bytes) {
  uint64_t value = 0;
  // Beyond eight bytes the first ones are shifted out of the 64-bit value.
  for (unsigned char b : bytes) value = (value << 8) | b;
  return value;
}

uint32_t GetTick() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Truncating to 32 bits wraps about every 49.7 days; TickElapsed's unsigned subtraction handles
  // that.
  return static_cast<uint32_t>(ms.count());
}

std::string ZeroPad(int64_t value, int width) {
  // The magnitude in unsigned arithmetic: negating the smallest int64_t would overflow.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string sign = value < 0 ? "-" : "";
  // The sign counts toward the width: ZeroPad(-5, 3) gives "-05".
  int pad = width - static_cast<int>(digits.size() + sign.size());
  return sign + (pad > 0 ? std::string(static_cast<size_t>(pad), '0') : "") + digits;
}

bool IsDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::optional<uint32_t> ParseIPv4(std::string_view input) {
  // Blanks are dropped as the address test drops them, so every text it accepts converts to that address.
  std::string compact;
  for (char c : input)
    if (c != ' ') compact.push_back(c);
  std::string_view text = compact;
  uint64_t parts[4];
  size_t count = 0;
  while (true) {
    // A fifth part, as in "1.2.3.4.5", is refused before it is read.
    if (count == 4) return std::nullopt;
    size_t dot = text.find('.');
    auto part = ParseIPv4Part(text.substr(0, dot));
    if (!part) return std::nullopt;
    parts[count++] = *part;
    // A trailing dot leaves an empty last part, which ParseIPv4Part refuses.
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  // Every part but the last is one byte; the last fills the bytes that remain.
  for (size_t i = 0; i + 1 < count; ++i)
    if (parts[i] > 0xFF) return std::nullopt;
  static const uint64_t kLastPartMax[] = {0xFFFFFFFFull, 0xFFFFFFull, 0xFFFFull, 0xFFull};
  // With two parts the last may use 24 bits: "10.65535" is 10.0.255.255.
  if (parts[count - 1] > kLastPartMax[count - 1]) return std::nullopt;
  uint64_t address = parts[count - 1];
  // Leading parts fill the top bytes in order: for "1.2.3", 1 << 24 | 2 << 16 | 3 gives 1.2.0.3.
  for (size_t i = 0; i + 1 < count; ++i) address |= parts[i] << (24 - 8 * i);
  return static_cast<uint32_t>(address);
}

bool IsIPv4Text(std::string_view text) {
  auto address = ParseIPv4(text);
  return address && *address != 0xFFFFFFFFu;
}

std::string IPv4ToText(uint32_t address) {
  return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xFF) + '.' +
         std::to_string((address >> 8) & 0xFF) + '.' + std::to_string(address & 0xFF);
}

TBytes IPv4TextToBytes(std::string_view text) {
  auto address = ParseIPv4(text);
  // Unparsable text gives four zero bytes, the same as a real 0.0.0.0.
  return IntToBytes(address ? *address : 0, 4);
}

std::string IPv4BytesToText(std::string_view bytes) {
  // Bytes past the fourth are ignored and a short input is padded with zeros at the end, so a
  // single byte 10 reads as 10.0.0.0.
  TBytes four(bytes.substr(0, 4));
  four.resize(4, '\0');
  return IPv4ToText(static_cast<uint32_t>(BytesToInt(four)));
}

bool StrToBool(std::string_view text) {
  // Blanks are not trimmed, so " true" gives false.
  return UpperCase(text) == "TRUE";
}

std::string Trim(std::string_view text) {
  const char* kBlanks = " \t\r\n";
  size_t first = text.find_first_not_of(kBlanks);
  // Empty or all-blank text gives an empty string.
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

bool SameText(std::string_view a, std::string_view b) {
  // Bytes outside ASCII letters must match exactly.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

TDateTime TDateTime::Now() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // localtime_r fills the caller's struct instead of the shared static buffer that localtime uses.
  localtime_r(&seconds, &local);
  TDateTime value;
  value.Year = local.tm_year + 1900;
  value.Month = local.tm_mon + 1;
  value.Day = local.tm_mday;
  value.Hour = local.tm_hour;
  value.Minute = local.tm_min;
  value.Second = local.tm_sec;
  value.MilliSecond = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return value;
}

bool TDateTime::IsValid() const {
  // The default value, 1899-12-30 00:00:00, passes.
  return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 &&
         Day <= DaysInMonth(Year, Month) && Hour >= 0 && Hour < 24 && Minute >= 0 && Minute < 60 &&
         Second >= 0 && Second < 60 && MilliSecond >= 0 && MilliSecond < 1000;
}

std::string FormatDate_yyyy_MM_dd(const TDateTime& value) {
  return ZeroPad(value.Year, 4) + '-' + ZeroPad(value.Month, 2) + '-' + ZeroPad(value.Day, 2);
}

std::string FormatDate_MMddyyyy(const TDateTime& value) {
  return ZeroPad(value.Month, 2) + '/' + ZeroPad(value.Day, 2) + '/' + ZeroPad(value.Year, 4);
}

std::string FormatTime_HHmmss(const TDateTime& value) {
  return ZeroPad(value.Hour, 2) + ':' + ZeroPad(value.Minute, 2) + ':' + ZeroPad(value.Second, 2);
}

std::string FormatDateTimeISO(const TDateTime& value) {
  std::string text = FormatDate_yyyy_MM_dd(value);
  // Only an exact midnight, milliseconds included, drops the time, so 00:00:00.500 still prints
  // "00:00:00".
  if (!value.IsMidnight()) text += ' ' + FormatTime_HHmmss(value);
  return text;
}

std::optional<TDateTime> ParseDateTimeISO(std::string_view text) {
  return ParseDateTimeAt(text, {0, 5, 8}, '-', {4, 7});
}

std::optional<TDateTime> ParseDateTimeUS(std::string_view text) {
  // "MM/dd/yyyy": month at 0, day at 3, year at 6, slashes at 2 and 5.
  return ParseDateTimeAt(text, {6, 0, 3}, '/', {2, 5});
}

}  // namespace kvz
