#pragma once

// Number, date and time formats of the current language, and date-time texts made with them.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "common/MyUtilityUnit.h"

namespace kvz {

struct TFormatSettings {
  // Separators hold one character (UTF-8).
  std::string ThousandSeparator = ",";
  std::string DecimalSeparator = ".";
  std::string DateSeparator = "-";
  std::string TimeSeparator = ":";
  std::string ShortDateFormat = "mm-dd-yyyy";
  std::string LongDateFormat = "mm-dd-yyyy";
  std::string LongTimeFormat = "HH:mm:ss";
  std::string ShortTimeFormat = "HH:mm";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  // Sunday first.
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  std::string ListSeparator = ",";
};

// Takes the language's format texts (APP_ThousandSeparator, APP_DateFormat, APP_WeekName1, ...) through
// `text` into `settings`. A separator text that is empty leaves that separator as it was.
void ApplyFormatTexts(TFormatSettings& settings,
                      const std::function<std::string(std::string_view key)>& text);

// Formats `value` by a date/time pattern. Letters are read without regard to case: "yyyy" the year ("yy" its
// last two digits), "mm" the two-digit month ("m" without padding, "mmm"/"mmmm" its name), or the minutes
// when it follows an hour; "dd"/"d" the day ("ddd"/"dddd" the day's name), "hh"/"h" the hour (24-hour clock
// unless the pattern holds "ampm", which shows the AM/PM marker), "nn"/"n" minutes, "ss"/"s" seconds, "zzz"
// milliseconds. "/" is the date separator, ":" the time separator; text in quotes and every other character
// are shown as they stand.
std::string FormatDateTimePattern(std::string_view pattern, const TDateTime& value,
                                  const TFormatSettings& settings);
// The short date.
std::string FormatDate(const TDateTime& value, const TFormatSettings& settings);
// The short date, a blank and the long time; the time is left out at exactly midnight.
std::string FormatDateTime(const TDateTime& value, const TFormatSettings& settings);

}  // namespace kvz
