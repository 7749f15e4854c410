#pragma once

// The conversion between a value's display form (the text the user edits and the project stores) and
// its device form (the bytes of a property read or write), chosen by the data type number.

#include <string>
#include <string_view>

#include "common/MyUtilityUnit.h"

namespace kvz {

// The separators the display forms use; the program's format settings supply them.
struct TValueFormat {
  char DecimalSeparator = '.';
  char TimeSeparator = ':';
  char DateSeparator = '-';
  // The order of day, month and year ("/" in it stands for DateSeparator).
  std::string ShortDateFormat = "mm-dd-yyyy";
};

// Display form to device form. A text that a strict type cannot read raises EConvertError; a lenient
// type gives an empty device form instead.
TBytes EncodeValue(int dataTypeID, std::string_view display, const TValueFormat& format = {});
// Device form to display form. Types without a conversion give `oldDisplay` back. Raises EConvertError
// when a numeric type gets no bytes or a date is impossible.
std::string DecodeValue(int dataTypeID, std::string_view bytes, std::string_view oldDisplay,
                        const TValueFormat& format = {});
// False for the data types that have no conversion (20 to 24, above 26).
bool HasValueConversion(int dataTypeID);

}  // namespace kvz
