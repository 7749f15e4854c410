/*
 * Converts between cell text and field values by field kind. FieldValueFromText parses typed
 * input, FieldDisplayText formats a value for a cell, and the ValueAs functions read any stored
 * alternative. ParseInt32 serves both integer input and text values read as integers.
 */
#include "dataset/MyField.h"

#include <charconv>
#include <optional>

#include "common/CodePage.h"
#include "common/ConvertError.h"
#include "common/MyUtilityUnit.h"
#include "lang/AppLanguageUnit.h"

namespace kvz {

namespace {

// Blanks, tabs and other control characters at the end of typed text carry nothing.
std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// Accepts leading spaces (spaces only), trailing blanks or control characters, and one leading
// '+'. For example, " +42\t" gives 42, while "12a", "" and "2147483648" give nullopt.
std::optional<int32_t> ParseInt32(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  text = TrimRight(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An overflow shows up as an error from from_chars, and a partial parse as end falling short.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string BooleanText(const std::string& custom, std::string_view key) {
  // A non-empty custom text always wins over the language text.
  return custom.empty() ? LangText(key) : custom;
}

}  // namespace

TFieldValue FieldValueFromText(const TMyField& field, std::string_view text) {
  if (field.IsInteger()) {
    // Blank input clears an integer field rather than being refused.
    if (TrimRight(text).empty()) return {};
    const auto value = ParseInt32(text);
    if (!value) throw EConvertError(LangText(langkey::DB_InvalidateIntegerInput));
    return *value;
  }
  // The Boolean text is passed on as typed, without trimming.
  if (field.Kind == TFieldKind::fkBoolean) return StrToBool(text);
  const std::string_view trimmed = TrimRight(text);
  if (trimmed.empty()) return {};
  // What an 8-bit field holds is what the device table will carry: the code page's text, read back.
  if (field.Kind == TFieldKind::fkString) return FromCodePage(ToCodePage(trimmed));
  // Wide text loses trailing blanks only; leading blanks are kept.
  return std::string(trimmed);
}

std::string FieldDisplayText(const TMyField& field, const TFieldValue& value) {
  if (field.Kind == TFieldKind::fkBoolean) {
    // A null Boolean shows its own language text rather than the false text.
    if (IsNull(value)) return LangText(langkey::DB_BooleanNull);
    return ValueAsBoolean(value) ? BooleanText(field.CustomDisplayTrue, langkey::DB_Yes)
                                 : BooleanText(field.CustomDisplayFalse, langkey::DB_No);
  }
  if (field.IsInteger()) {
    if (IsNull(value)) return {};
    // A text value that does not parse throws EConvertError here.
    const int32_t number = ValueAsInteger(value);
    // ZeroHide applies only to fkInteger, so an fkPlainInteger 0 still shows "0".
    if (number == 0 && field.Kind == TFieldKind::fkInteger && field.ZeroHide) return {};
    return std::to_string(number);
  }
  return ValueAsString(value);
}

std::string ValueAsString(const TFieldValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
  // These fixed English words do not follow the language, unlike FieldDisplayText.
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "True" : "False";
  return {};
}

int32_t ValueAsInteger(const TFieldValue& value) {
  if (const auto* number = std::get_if<int32_t>(&value)) return *number;
  if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
  if (const auto* text = std::get_if<std::string>(&value)) {
    const auto parsed = ParseInt32(*text);
    // Fixed English text, unlike the language text that FieldValueFromText throws.
    if (!parsed) throw EConvertError("'" + *text + "' is not a valid integer value");
    return *parsed;
  }
  return 0;
}

bool ValueAsBoolean(const TFieldValue& value) {
  if (const auto* flag = std::get_if<bool>(&value)) return *flag;
  if (const auto* number = std::get_if<int32_t>(&value)) return *number != 0;
  // Text goes through StrToBool; null reads false.
  if (const auto* text = std::get_if<std::string>(&value)) return StrToBool(*text);
  return false;
}

}  // namespace kvz
