/*
 * Builds the default caption of a text key and holds the compiled-in table of DB_* texts. NamePart
 * strips the key's family prefix and an optional kind, DerivedDefaultText turns what remains into
 * words, and DBTextDefs expands the family list once into a function-local static vector.
 */
#include "lang/MyLanguage.h"

#include <array>

#include "common/MyUtilityUnit.h"

namespace kvz {

namespace {

bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

// Removes the family prefix and, where present, the kind that follows it.
std::string_view NamePart(std::string_view key) {
  // Matched against an upper-cased copy, so "Btn_", "BTN_" and "btn_" all count; the trailing
  // underscore means a kind matches only as a whole segment, so "MenuBar" keeps its "Menu".
  static constexpr std::array<std::string_view, 6> kKinds{"BTN_",  "MENU_",     "LABEL_",
                                                          "HINT_", "LANGUAGE_", "TIP_"};
  size_t familyEnd = key.find('_');
  // A key without any underscore has no family prefix and is used whole.
  if (familyEnd == std::string_view::npos) return key;
  key.remove_prefix(familyEnd + 1);
  const std::string upper = UpperCase(key);
  for (std::string_view kind : kKinds)
    if (upper.starts_with(kind)) return key.substr(kind.size());
  return key;
}

}  // namespace

std::string DerivedDefaultText(std::string_view key) {
  std::string text;
  char previous = 0;
  for (char c : NamePart(key)) {
    // previous starts as 0, so the first character never gets a blank. Trace of
    // "APP_Btn_SelectAll": NamePart leaves "SelectAll", and 't' followed by 'A' adds one blank,
    // giving "Select All".
    if (IsLower(previous) && IsUpper(c)) text.push_back(' ');
    text.push_back(c == '_' ? ' ' : c);
    // previous keeps the raw character, so after "_" no extra blank is put before a capital:
    // "Set_Value" gives "Set Value", not "Set  Value".
    previous = c;
  }
  return text;
}

const std::vector<TLangTextDef>& DBTextDefs() {
  static const std::vector<TLangTextDef> defs{KVZ_DB_TEXTS(KVZ_LANG_DERIVED_DEF, KVZ_LANG_TEXT_DEF)};
  return defs;
}

}  // namespace kvz
