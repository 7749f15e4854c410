#include "ValueCodec.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "LibraryXml.h"
#include "MultiLangLabel.h"
#include "common/CodePage.h"
#include "common/ConvertError.h"

namespace kvz {

namespace {

// ---- reading display texts ----

std::optional<int64_t> ReadInteger(std::string_view text, int64_t min, int64_t max) {
  return library::ParseDecimal(Trim(text), min, max);
}

int64_t StrictInteger(std::string_view text) {
  auto value = ReadInteger(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (!value) throw EConvertError("\"" + std::string(text) + "\" is not a valid integer");
  return *value;
}

// A decimal number with an optional exponent; nothing for other texts. The decimal point may be the format's
// separator, a full stop or a comma: values stored in a project under one language stay readable under
// another, and no thousands separator is read, so none of them is ambiguous.
std::optional<double> ReadReal(std::string_view text, const TValueFormat& format) {
  std::string plain(Trim(text));
  size_t digits = 0, at = 0;
  if (at < plain.size() && (plain[at] == '-' || plain[at] == '+')) ++at;
  for (; at < plain.size() && plain[at] >= '0' && plain[at] <= '9'; ++at) ++digits;
  if (at < plain.size() && (plain[at] == format.DecimalSeparator || plain[at] == '.' || plain[at] == ',')) {
    plain[at++] = '.';
    for (; at < plain.size() && plain[at] >= '0' && plain[at] <= '9'; ++at) ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (at < plain.size() && (plain[at] == 'e' || plain[at] == 'E')) {
    ++at;
    if (at < plain.size() && (plain[at] == '-' || plain[at] == '+')) ++at;
    size_t exponentStart = at;
    while (at < plain.size() && plain[at] >= '0' && plain[at] <= '9') ++at;
    if (at == exponentStart) return std::nullopt;
  }
  if (at != plain.size()) return std::nullopt;
  const char* first = plain.data() + (plain[0] == '+' ? 1 : 0);
  double value = 0;
  auto result = std::from_chars(first, plain.data() + plain.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // A huge exponent: the sign decides the direction, the size is beyond any device value anyway.
    value =
        plain[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  return value;
}

float ToSingle(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// "MM/dd/yyyy" or "MM/dd/yyyy HH:mm:ss" exactly, in the years a device's year byte can hold.
TDateTime StrictUSDate(std::string_view text, bool withTime) {
  auto value = ParseDateTimeUS(text);
  size_t length = withTime ? 19 : 10;
  const char* form = withTime ? "MM/dd/yyyy HH:mm:ss" : "MM/dd/yyyy";
  if (!value || text.size() != length) {
    throw EConvertError("\"" + std::string(text) + "\" is not a valid date in the form " + form);
  }
  if (value->Year < 2000 || value->Year > 2127) {
    throw EConvertError("\"" + std::string(text) + "\": the device holds the years 2000 to 2127 only");
  }
  return *value;
}

// Day, month and year in the order of the format's date pattern ("mm-dd-yyyy": month first), split at the
// format's date separator or at "/".
bool IsFormatDate(std::string_view text, const TValueFormat& format) {
  std::string order;  // 'd', 'm' and 'y' as the pattern lists them
  for (char c : format.ShortDateFormat) {
    char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((letter == 'd' || letter == 'm' || letter == 'y') && (order.empty() || order.back() != letter))
      order += letter;
  }
  std::string date(text);
  std::replace(date.begin(), date.end(), format.DateSeparator, '/');
  std::vector<std::string_view> parts = SplitText(date, "/");
  if (order.size() != 3 || parts.size() != 3) return false;
  TDateTime value;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].empty() || parts[i].size() > 4 || !IsDigits(parts[i])) return false;
    int number = static_cast<int>(*library::ParseDecimal(parts[i], 0, 9999));
    (order[i] == 'd' ? value.Day : order[i] == 'm' ? value.Month : value.Year) = number;
  }
  return value.IsValid();
}

// "H:mm[:ss]" (":" or the format's time separator), or a date followed by such a time: in the program's
// date format, "MM/dd/yyyy" or "yyyy-MM-dd". A date alone is midnight.
std::optional<TDateTime> ReadTimeOfDay(std::string_view text, const TValueFormat& format) {
  std::string trimmed = Trim(text);
  if (auto full = ParseDateTimeISO(trimmed)) return full;
  if (auto full = ParseDateTimeUS(trimmed)) return full;
  size_t blank = trimmed.find(' ');
  if (IsFormatDate(trimmed.substr(0, blank), format)) {
    if (blank == std::string::npos) return TDateTime{};
    trimmed = Trim(trimmed.substr(blank + 1));
  }
  std::replace(trimmed.begin(), trimmed.end(), format.TimeSeparator, ':');
  std::vector<std::string_view> parts = SplitText(trimmed, ":");
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  int limits[] = {23, 59, 59};
  int values[] = {0, 0, 0};
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].empty() || parts[i].size() > 2 || !IsDigits(parts[i])) return std::nullopt;
    auto value = library::ParseDecimal(parts[i], 0, limits[i]);
    if (!value) return std::nullopt;
    values[i] = static_cast<int>(*value);
  }
  TDateTime time;
  time.Hour = values[0];
  time.Minute = values[1];
  time.Second = values[2];
  return time;
}

// ---- writing display texts ----

// The pattern ".00": the integer digits the number needs, the separator, two decimals rounded.
std::string FormatTwoDecimals(double value, const TValueFormat& format) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  std::string digits;
  bool negative = false;
  if (std::fabs(value) < 1e15) {
    long long cents = std::llround(value * 100);
    negative = cents < 0;
    std::string whole = std::to_string(std::llabs(cents) / 100);
    std::string fraction = ZeroPad(std::llabs(cents) % 100, 2);
    digits = (whole == "0" ? "" : whole) + format.DecimalSeparator + fraction;
  } else {
    char buffer[400];
    std::snprintf(buffer, sizeof(buffer), "%.2f", std::fabs(value));
    digits = buffer;
    digits[digits.size() - 3] = format.DecimalSeparator;
    negative = value < 0;
  }
  return (negative ? "-" : "") + digits;
}

std::string TwoDigits(int value) {
  return ZeroPad(value, 2);
}

// ---- device bytes ----

// Fixed positions: a byte the reply lacks reads as 0x00.
uint8_t ByteAt(std::string_view bytes, size_t index) {
  return index < bytes.size() ? static_cast<uint8_t>(bytes[index]) : 0;
}

// All bytes as one big-endian number; a numeric type needs at least one.
uint64_t RequiredNumber(std::string_view bytes) {
  if (bytes.empty()) throw EConvertError("The device returned no bytes for a numeric value");
  return BytesToInt(bytes);
}

// Two's complement when the reply has the type's width; otherwise the bytes' plain value.
int64_t SignedNumber(std::string_view bytes, size_t width) {
  uint64_t value = RequiredNumber(bytes);
  if (bytes.size() != width) return static_cast<int64_t>(value);
  uint64_t signBit = uint64_t{1} << (width * 8 - 1);
  return (value & signBit) ? static_cast<int64_t>(value) - static_cast<int64_t>(signBit << 1)
                           : static_cast<int64_t>(value);
}

bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// Device text without the blanks and NULs that pad it.
std::string DeviceText(std::string_view bytes) {
  while (!bytes.empty() && IsBlankOrControl(bytes.front())) bytes.remove_prefix(1);
  while (!bytes.empty() && IsBlankOrControl(bytes.back())) bytes.remove_suffix(1);
  return FromCodePage(bytes);
}

TBytes FixedText(std::string_view display, size_t width) {
  return (ToCodePage(display) + std::string(width, ' ')).substr(0, width);
}

// ---- data type 8: two-byte real ----

TBytes EncodeReal16(std::string_view display, const TValueFormat& format) {
  auto parsed = ReadReal(display, format);
  if (!parsed) throw EConvertError("\"" + std::string(display) + "\" is not a valid number");
  // Hundredths, towards zero, of the single-precision value (so 21.3 is written as 21.28).
  double hundredths = std::trunc(static_cast<double>(ToSingle(*parsed)) * 100);
  constexpr double kBound = 4.0e18;  // far beyond what 15 exponent steps can reach
  int64_t mantissa = static_cast<int64_t>(std::clamp(hundredths, -kBound, kBound));
  int exponent = 0;
  // Positive values keep the layout devices know; negative ones use a two's complement mantissa
  // (-2048..-1), as the 2-byte float of the building bus does, so the exponent bits stay intact.
  while (mantissa > 2047 || mantissa < -2048) {
    mantissa >>= 1;
    ++exponent;
  }
  if (exponent > 15) exponent = 15;
  uint16_t word = static_cast<uint16_t>((mantissa < 0 ? 0x8000 : 0) | (exponent << 11) | (mantissa & 0x7FF));
  return IntToBytes(word, 2);
}

std::string DecodeReal16(std::string_view bytes, const TValueFormat& format) {
  uint16_t word = static_cast<uint16_t>(RequiredNumber(bytes));
  int exponent = (word >> 11) & 0x0F;
  int mantissa = word & 0x7FF;
  if (word & 0x8000) mantissa -= 2048;
  return FormatTwoDecimals(std::ldexp(mantissa, exponent) * 0.01, format);
}

// ---- data type 9: three-part number ----

TBytes EncodeTriple(std::string_view display) {
  std::vector<std::string_view> parts = SplitText(display, ".");
  if (parts.size() != 3) return {};
  int values[3];
  for (size_t i = 0; i < 3; ++i) {
    auto value =
        ReadInteger(parts[i], std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    if (!value) return {};
    values[i] = static_cast<int>(*value);
  }
  TBytes bytes(2, '\0');
  bytes[0] = static_cast<char>(((values[0] & 0x1F) << 3) + ((values[1] & 0x1C) >> 2));
  bytes[1] = static_cast<char>(((values[1] & 0x03) << 6) + (values[2] & 0x1F));
  return bytes;
}

std::string DecodeTriple(std::string_view bytes) {
  uint8_t b0 = ByteAt(bytes, 0), b1 = ByteAt(bytes, 1);
  return std::to_string(b0 >> 3) + "." + std::to_string(((b0 & 0x07) << 2) + (b1 >> 6)) + "." +
         std::to_string(b1 & 0x3F);
}

// ---- dates and times ----

TBytes EncodeTime(std::string_view display, const TValueFormat& format) {
  auto time = ReadTimeOfDay(display, format);
  if (!time) return {};
  return {static_cast<char>(time->Hour & 0x1F), static_cast<char>(time->Minute),
          static_cast<char>(time->Second)};
}

std::string DecodeTime(std::string_view bytes) {
  return TwoDigits(ByteAt(bytes, 0) & 0x1F) + ":" + TwoDigits(ByteAt(bytes, 1) & 0x3F) + ":" +
         TwoDigits(ByteAt(bytes, 2) & 0x3F);
}

TBytes DateBytes(const TDateTime& date) {
  return {static_cast<char>(date.Day), static_cast<char>(date.Month), static_cast<char>(date.Year - 2000)};
}

TDateTime DateFromBytes(std::string_view bytes) {
  TDateTime date;
  date.Day = ByteAt(bytes, 0) & 0x1F;
  date.Month = ByteAt(bytes, 1) & 0x0F;
  date.Year = 2000 + (ByteAt(bytes, 2) & 0x7F);
  return date;
}

TBytes EncodeDate(std::string_view display) {
  return DateBytes(StrictUSDate(display, false));
}

std::string DecodeDate(std::string_view bytes) {
  TDateTime date = DateFromBytes(bytes);
  if (!date.IsValid())
    throw EConvertError("The device returned an impossible date (" + BytesToHex(bytes) + ")");
  return FormatDate_MMddyyyy(date);
}

TBytes EncodeDateTime(std::string_view display) {
  TDateTime value = StrictUSDate(display, true);
  return DateBytes(value) + TBytes{static_cast<char>(value.Hour), static_cast<char>(value.Minute),
                                   static_cast<char>(value.Second)};
}

// The form the encoder reads; bytes that make no valid date and time give an empty text.
std::string DecodeDateTime(std::string_view bytes) {
  TDateTime value = DateFromBytes(bytes);
  value.Hour = ByteAt(bytes, 3) & 0x1F;
  value.Minute = ByteAt(bytes, 4) & 0x3F;
  value.Second = ByteAt(bytes, 5) & 0x3F;
  if (!value.IsValid()) return {};
  return FormatDate_MMddyyyy(value) + " " + FormatTime_HHmmss(value);
}

// ---- hexadecimal and IPv4 texts ----

TBytes EncodeHex(std::string_view display) {
  TBytes bytes(display.size() / 2, ' ');
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto pair = HexToBytes(display.substr(2 * i, 2));
    if (!pair) break;  // the rest stays blank
    bytes[i] = (*pair)[0];
  }
  return bytes;
}

// Four decimal parts 0..255; nothing for another text.
std::optional<std::vector<int>> ReadDecimalAddress(std::string_view text) {
  std::string trimmed = Trim(text);
  std::vector<std::string_view> parts = SplitText(trimmed, ".");
  if (parts.size() != 4) return std::nullopt;
  std::vector<int> values;
  for (std::string_view part : parts) {
    if (part.empty() || !IsDigits(part)) return std::nullopt;
    auto value = library::ParseDecimal(part, 0, 255);
    if (!value) return std::nullopt;
    values.push_back(static_cast<int>(*value));
  }
  return values;
}

std::string JoinAddress(const std::vector<int>& parts, int width) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i > 0 ? "." : "") + ZeroPad(parts[i], width);
  return text;
}

TBytes EncodeAddress(std::string_view display) {
  auto parts = ReadDecimalAddress(display);
  return JoinAddress(parts ? *parts : std::vector<int>{255, 255, 255, 255}, 3);
}

// A device text that is not a dotted address is shown as it stands.
std::string DecodeAddress(std::string_view bytes) {
  std::string text = DeviceText(bytes);
  auto parts = ReadDecimalAddress(text);
  return parts ? JoinAddress(*parts, 1) : text;
}

// ---- integers ----

TBytes LenientInteger(std::string_view display, int64_t min, int64_t max, int width) {
  auto value = ReadInteger(display, min, max);
  return value ? IntToBytes(static_cast<uint64_t>(*value), width) : TBytes();
}

TBytes EncodeSingle(std::string_view display, const TValueFormat& format) {
  auto value = ReadReal(display, format);
  if (!value) return {};
  float single = ToSingle(*value);
  uint32_t bits = 0;
  static_assert(sizeof(bits) == sizeof(single));
  std::memcpy(&bits, &single, sizeof(bits));
  return IntToBytes(bits, 4);
}

std::string DecodeSingle(std::string_view bytes, const TValueFormat& format) {
  uint32_t bits = static_cast<uint32_t>(RequiredNumber(bytes));
  float single = 0;
  std::memcpy(&single, &bits, sizeof(bits));
  return FormatTwoDecimals(single, format);
}

}  // namespace

bool HasValueConversion(int dataTypeID) {
  return (dataTypeID >= 0 && dataTypeID <= 19) || dataTypeID == 25 || dataTypeID == 26;
}

TBytes EncodeValue(int dataTypeID, std::string_view display, const TValueFormat& format) {
  constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min(),
                    kInt32Max = std::numeric_limits<int32_t>::max();
  switch (dataTypeID) {
    case 0:
    case 1:
      return TBytes(1, display == "0" ? '\x00' : '\x01');
    case 2:
    case 3:
    case 4:
    case 5:
      return IntToBytes(static_cast<uint64_t>(StrictInteger(display)), 1);
    case 6:
      return LenientInteger(display, 0, 65535, 2);
    case 7:
      return LenientInteger(display, -32768, 32767, 2);
    case 8:
      return EncodeReal16(display, format);
    case 9:
      return EncodeTriple(display);
    case 10:
      return EncodeTime(display, format);
    case 11:
      return EncodeDate(display);
    case 12:
      return LenientInteger(display, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                            4);
    case 13:
    case 15:
      return LenientInteger(display, kInt32Min, kInt32Max, 4);
    case 14:
      return EncodeSingle(display, format);
    case 16:
      return EncodeDateTime(display);
    case 17:
      return FixedText(display, 8);
    case 18:
      return FixedText(display, 14);
    case 19:
      return EncodeHex(display);
    case 25:
      return EncodeAddress(display);
    case 26:
      return ToCodePage(display);
    default:
      return {};
  }
}

std::string DecodeValue(int dataTypeID, std::string_view bytes, std::string_view oldDisplay,
                        const TValueFormat& format) {
  switch (dataTypeID) {
    case 0:
    case 1:
      return ByteAt(bytes, 0) == 0x01 ? "1" : "0";
    case 2:
    case 4:
      return std::to_string(ByteAt(bytes, 0));
    case 3:
    case 5:
      return std::to_string(static_cast<int8_t>(ByteAt(bytes, 0)));
    case 6:
    case 12:
      return std::to_string(RequiredNumber(bytes));
    case 7:
      return std::to_string(SignedNumber(bytes, 2));
    case 8:
      return DecodeReal16(bytes, format);
    case 9:
      return DecodeTriple(bytes);
    case 10:
      return DecodeTime(bytes);
    case 11:
      return DecodeDate(bytes);
    case 13:
    case 15:
      return std::to_string(SignedNumber(bytes, 4));
    case 14:
      return DecodeSingle(bytes, format);
    case 16:
      return DecodeDateTime(bytes);
    case 17:
    case 18:
    case 26:
      return DeviceText(bytes);
    case 19:
      return BytesToHex(bytes);
    case 25:
      return DecodeAddress(bytes);
    default:
      return std::string(oldDisplay);
  }
}

}  // namespace kvz
