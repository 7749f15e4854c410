/*
 * Fills the format settings from language texts and turns date-time values into text by patterns.
 * FormatDate and FormatDateTime take a pattern from the settings and pass it to
 * FormatDateTimePattern, which runs a fresh TPatternWriter over it once, element by element. The
 * writer appends each element's text and remembers the last letter run, so an "mm" after an hour
 * means minutes. Whether hours use the 12-hour clock is decided once for the whole pattern. Month
 * names come from the arrays below; day names and the AM/PM markers come from the settings.
 */
#include "lang/FormatSettings.h"

#include <cctype>

#include "lang/AppLanguageUnit.h"

namespace kvz {

namespace {

// Month names are not part of the language files; these are the program's own.
constexpr std::array<std::string_view, 12> kShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kLongMonthNames{"January",   "February", "March",    "April",
                                                           "May",       "June",     "July",     "August",
                                                           "September", "October",  "November", "December"};

// The first UTF-8 character of `text` (a shorter text when it is cut off).
std::string FirstCharacter(std::string_view text) {
  // Callers must pass a non-empty text. A lead byte 110xxxxx gives 2 bytes, 1110xxxx gives 3 and
  // 11110xxx gives 4; ASCII and stray continuation bytes give 1. For example, "é" (0xC3 0xA9)
  // gives 2.
  size_t length = 1;
  unsigned char lead = static_cast<unsigned char>(text[0]);
  if ((lead & 0xE0) == 0xC0)
    length = 2;
  else if ((lead & 0xF0) == 0xE0)
    length = 3;
  else if ((lead & 0xF8) == 0xF0)
    length = 4;
  return std::string(text.substr(0, length));
}

void ApplySeparator(std::string& separator, const std::string& text) {
  // The empty check keeps FirstCharacter from reading text[0] of an empty string.
  if (!text.empty()) separator = FirstCharacter(text);
}

// 0 is Sunday.
int DayOfWeek(const TDateTime& value) {
  static constexpr int kMonthOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the previous year, so a leap day falls at the end of
  // the counted year. For example, 1 January 2000 gives year 1999 and sum 1999+499-19+4+0+1 =
  // 2484, and 2484 % 7 = 6, which is Saturday.
  int year = value.Year - (value.Month < 3 ? 1 : 0);
  // The wrap keeps the table index within 0..11, even for month 0.
  int month = (value.Month - 1) % 12;
  if (month < 0) month += 12;
  int day = year + year / 4 - year / 100 + year / 400 + kMonthOffsets[month] + value.Day;
  // The double modulo keeps the result in 0..6 even when the sum is negative.
  return ((day % 7) + 7) % 7;
}

char Lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // Only `text` is lowered, so `prefix` must already be lower case.
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != prefix[i]) return false;
  return true;
}

// Searching the whole pattern makes an "hh" that comes before "ampm" use the 12-hour clock as
// well.
bool HoldsAmPm(std::string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i)
    if (StartsWithNoCase(pattern.substr(i), "ampm")) return true;
  return false;
}

std::string_view NameAt(const auto& names, int index) {
  // An index outside the names gives an empty text instead of a read past the array.
  return index >= 0 && index < static_cast<int>(names.size()) ? std::string_view(names[index]) : "";
}

// Writes one pattern element; the state carries what the earlier elements decided.
class TPatternWriter {
 public:
  TPatternWriter(std::string_view pattern, const TDateTime& value, const TFormatSettings& settings)
      : FPattern(pattern), FValue(value), FSettings(settings), FTwelveHour(HoldsAmPm(pattern)) {}

  std::string Run() {
    while (FAt < FPattern.size()) Step();
    return FText;
  }

 private:
  // Length of the run of letter `letter` (any case) at the current position.
  size_t RunLength() const {
    char letter = Lower(FPattern[FAt]);
    size_t end = FAt;
    while (end < FPattern.size() && Lower(FPattern[end]) == letter) ++end;
    return end - FAt;
  }

  void Step() {
    char c = FPattern[FAt];
    // The quote characters themselves are dropped.
    if (c == '"' || c == '\'') return Quoted(c);
    if (c == '/') return Literal(FSettings.DateSeparator, 1);
    if (c == ':') return Literal(FSettings.TimeSeparator, 1);
    // The check comes before letter runs so "ampm" is consumed as one element; it also sets the
    // last letter to 'a', so a following "mm" means the month.
    if (StartsWithNoCase(FPattern.substr(FAt), "ampm")) return Letters('a', 4, AmPm());
    // Non-letters leave the last letter unchanged, which is why the ':' in "hh:mm" still lets "mm"
    // mean minutes.
    if (!std::isalpha(static_cast<unsigned char>(c))) return Literal(std::string(1, c), 1);
    size_t run = RunLength();
    Letters(Lower(c), run, Field(Lower(c), static_cast<int>(run)));
  }

  std::string Field(char letter, int run) {
    switch (letter) {
      case 'y':
        // A run of three or more gives four digits; for example, 2024 with "yy" gives "24".
        return run <= 2 ? ZeroPad(FValue.Year % 100, 2) : ZeroPad(FValue.Year, 4);
      case 'm':
        // A run of three or more is always a month name, so "hh mmm" shows the month's name.
        return FLastLetter == 'h' && run <= 2 ? ZeroPad(FValue.Minute, run) : Month(run);
      case 'd':
        return Day(run);
      case 'h':
        return ZeroPad(Hour(), std::min(run, 2));
      case 'n':
        return ZeroPad(FValue.Minute, std::min(run, 2));
      case 's':
        return ZeroPad(FValue.Second, std::min(run, 2));
      case 'z':
        // A run of one or two writes milliseconds unpadded.
        return ZeroPad(FValue.MilliSecond, run >= 3 ? 3 : 1);
      default:
        // Letters with no meaning are copied unchanged, the whole run at once.
        return std::string(FPattern.substr(FAt, run));
    }
  }

  std::string Month(int run) const {
    if (run <= 2) return ZeroPad(FValue.Month, run);
    return std::string(NameAt(run == 3 ? kShortMonthNames : kLongMonthNames, FValue.Month - 1));
  }

  std::string Day(int run) const {
    if (run <= 2) return ZeroPad(FValue.Day, run);
    return std::string(
        NameAt(run == 3 ? FSettings.ShortDayNames : FSettings.LongDayNames, DayOfWeek(FValue)));
  }

  int Hour() const {
    if (!FTwelveHour) return FValue.Hour;
    int hour = FValue.Hour % 12;
    // Hour 0 becomes 12 and hour 13 becomes 1.
    return hour == 0 ? 12 : hour;
  }

  // The unconverted 24-hour value decides the marker.
  std::string AmPm() const { return FValue.Hour < 12 ? FSettings.TimeAMString : FSettings.TimePMString; }

  void Quoted(char quote) {
    size_t end = FPattern.find(quote, FAt + 1);
    // An unclosed quote takes the rest of the pattern as text.
    if (end == std::string_view::npos) end = FPattern.size();
    FText.append(FPattern.substr(FAt + 1, end - FAt - 1));
    // Moves past the closing quote; the min stops the position going past the end.
    FAt = std::min(end + 1, FPattern.size());
  }

  void Literal(const std::string& text, size_t length) {
    FText += text;
    FAt += length;
  }

  // Only letters decide whether a following "mm" means minutes, so "HH:mm" shows minutes.
  void Letters(char letter, size_t length, const std::string& text) {
    FLastLetter = letter;
    Literal(text, length);
  }

  std::string_view FPattern;
  const TDateTime& FValue;
  const TFormatSettings& FSettings;
  bool FTwelveHour;
  size_t FAt = 0;
  char FLastLetter = 0;
  std::string FText;
};

}  // namespace

void ApplyFormatTexts(TFormatSettings& settings,
                      const std::function<std::string(std::string_view key)>& text) {
  // Empty separator texts are skipped, but the format and marker texts below are taken even when
  // empty.
  ApplySeparator(settings.ThousandSeparator, text(langkey::APP_ThousandSeparator));
  ApplySeparator(settings.DecimalSeparator, text(langkey::APP_DecimalSeparator));
  ApplySeparator(settings.DateSeparator, text(langkey::APP_DateSeparator));
  ApplySeparator(settings.TimeSeparator, text(langkey::APP_TimeSeparator));
  settings.ShortDateFormat = text(langkey::APP_DateFormat);
  settings.LongDateFormat = text(langkey::APP_LongDateFormat);
  settings.LongTimeFormat = text(langkey::APP_TimeFormat);
  settings.ShortTimeFormat = text(langkey::APP_ShortTimeStr);
  settings.TimeAMString = text(langkey::APP_TimeAmStr);
  settings.TimePMString = text(langkey::APP_TimePMStr);
  // The files number the days from Monday (1) to Sunday (7); the settings start with Sunday.
  static constexpr std::array<std::string_view, 7> kShortDayKeys{
      langkey::APP_WeekName7, langkey::APP_WeekName1, langkey::APP_WeekName2, langkey::APP_WeekName3,
      langkey::APP_WeekName4, langkey::APP_WeekName5, langkey::APP_WeekName6};
  static constexpr std::array<std::string_view, 7> kLongDayKeys{
      langkey::APP_LongWeekName7, langkey::APP_LongWeekName1, langkey::APP_LongWeekName2,
      langkey::APP_LongWeekName3, langkey::APP_LongWeekName4, langkey::APP_LongWeekName5,
      langkey::APP_LongWeekName6};
  // Index 0 is Sunday, matching DayOfWeek.
  for (size_t day = 0; day < 7; ++day) {
    settings.ShortDayNames[day] = text(kShortDayKeys[day]);
    settings.LongDayNames[day] = text(kLongDayKeys[day]);
  }
}

std::string FormatDateTimePattern(std::string_view pattern, const TDateTime& value,
                                  const TFormatSettings& settings) {
  return TPatternWriter(pattern, value, settings).Run();
}

std::string FormatDate(const TDateTime& value, const TFormatSettings& settings) {
  return FormatDateTimePattern(settings.ShortDateFormat, value, settings);
}

std::string FormatDateTime(const TDateTime& value, const TFormatSettings& settings) {
  std::string text = FormatDate(value, settings);
  // At midnight only the short date is returned.
  if (!value.IsMidnight()) text += " " + FormatDateTimePattern(settings.LongTimeFormat, value, settings);
  return text;
}

}  // namespace kvz
