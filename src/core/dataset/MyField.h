#pragma once

// The typed fields of the editing grids' record sets: how a field takes the text typed into a cell, how it
// shows its value, and whether it may be left empty.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kvz {

// Null, text (UTF-8), a 32-bit integer or a Boolean.
using TFieldValue = std::variant<std::monostate, std::string, int32_t, bool>;

enum class TFieldKind {
  fkString,        // 8-bit text in the code page: a character the code page lacks becomes its replacement
  fkWideString,    // Unicode text
  fkInteger,       // 32-bit integer; 0 shows empty
  fkBoolean,       // edited through check boxes
  fkPlainInteger,  // 32-bit integer shown as it is
};

// One column of a record set: its key, its title in messages and grid headers, and its settings.
struct TMyField {
  TMyField() = default;
  TMyField(std::string fieldName, TFieldKind kind, int size = 0)
      : FieldName(std::move(fieldName)), Kind(kind), Size(size) {}
  // The settings pages change, for field lists written as one expression.
  TMyField& Required() {
    AllowEmpty = false;
    return *this;
  }
  TMyField& Locked() {
    ReadOnly = true;
    return *this;
  }

  std::string FieldName;
  TFieldKind Kind = TFieldKind::fkWideString;
  // Limits typing only: a value taken from the model is held whole (a node ID 12345 in a 4-character
  // column stays 12345).
  int Size = 0;
  std::string DisplayLabel;
  bool AllowEmpty = true;
  bool ReadOnly = false;
  // Integer fields show 0 as empty text.
  bool ZeroHide = true;
  // Boolean texts; empty means the current language's DB_Yes and DB_No texts.
  std::string CustomDisplayTrue;
  std::string CustomDisplayFalse;

  // The name messages give the field: its label, or its key when it has none.
  const std::string& Title() const { return DisplayLabel.empty() ? FieldName : DisplayLabel; }
  bool IsText() const { return Kind == TFieldKind::fkString || Kind == TFieldKind::fkWideString; }
  bool IsInteger() const { return Kind == TFieldKind::fkInteger || Kind == TFieldKind::fkPlainInteger; }
};

inline bool IsNull(const TFieldValue& value) {
  return std::holds_alternative<std::monostate>(value);
}

// A model text as a text field holds it: empty text is null.
inline TFieldValue TextValue(const std::string& text) {
  if (text.empty()) return {};
  return text;
}

// The value a cell's typed text gives the field. Text fields drop blanks at the end and become null when
// nothing else is left; 8-bit fields replace what the code page cannot hold. An integer field takes an
// empty text as null and refuses anything else that is not a 32-bit integer with an EConvertError carrying
// the DB_InvalidateIntegerInput text.
TFieldValue FieldValueFromText(const TMyField& field, std::string_view text);

// The text a grid cell shows for the value.
std::string FieldDisplayText(const TMyField& field, const TFieldValue& value);

// The value read as text, integer or Boolean, whatever the field's kind (null reads as "", 0 and false).
std::string ValueAsString(const TFieldValue& value);
int32_t ValueAsInteger(const TFieldValue& value);
bool ValueAsBoolean(const TFieldValue& value);

}  // namespace kvz
