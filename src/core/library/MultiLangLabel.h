#pragma once

// A caption or description in several languages, as the device library carries it.

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace kvz {

class TMuiltiLangLabel {
 public:
  struct TLanguageItem {
    std::string Language;  // three-letter code such as "ENU"
    std::string Text;
    friend bool operator==(const TLanguageItem&, const TLanguageItem&) = default;
  };

  // The text for a language code (letter case ignored; the first entry wins); empty when there is none.
  std::string GetLabels(std::string_view language) const;
  // Replaces the text of the first entry with that code, or appends one.
  void SetLabels(std::string_view language, std::string_view text);
  // The text in `language`, or the English text when that one is empty or missing.
  std::string Text(std::string_view language) const;
  // The text in the program's current language, with the same fall-back.
  std::string CurrLangLabel() const;

  int LabelCount() const { return static_cast<int>(FItems.size()); }
  const std::vector<TLanguageItem>& Items() const { return FItems; }
  void Assign(const TMuiltiLangLabel& other) { FItems = other.FItems; }

  // XML form: an element `name` under `parent` with one child per entry (Language, Text attributes).
  void LoadFromNode(const pugi::xml_node& parent, const char* name);
  void SaveToNode(pugi::xml_node& parent, const char* name) const;

  // Text form: "ENU::Text@@DEU::Text", line breaks written as "#13#10".
  std::string LabelStr() const;
  void SetLabelStr(std::string_view text);

  friend bool operator==(const TMuiltiLangLabel&, const TMuiltiLangLabel&) = default;

 private:
  std::vector<TLanguageItem> FItems;
};

// Splits at every occurrence of `separator` (an empty text gives one empty piece).
std::vector<std::string_view> SplitText(std::string_view text, std::string_view separator);
// Replaces every occurrence of `from` by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace kvz
