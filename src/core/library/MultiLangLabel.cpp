/*
 * Keeps a label as an ordered list of language and text pairs and moves it between three forms:
 * lookups by language code, an XML element with one child per pair, and a single line of text. The
 * text form joins entries with "@@", separates code and text with "::" and writes CR LF pairs as
 * "#13#10", so a label fits on one line. SplitText and ReplaceAll do that work.
 */
#include "MultiLangLabel.h"

#include "LibraryXml.h"
#include "common/MyUtilityUnit.h"
#include "lang/AppLanguageUnit.h"

namespace kvz {

namespace {
constexpr std::string_view kEnglish = "ENU";
constexpr std::string_view kEntrySeparator = "@@";
constexpr std::string_view kCodeSeparator = "::";
constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kLineBreakText = "#13#10";
}  // namespace

std::vector<std::string_view> SplitText(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // Each match ends a piece. The piece after the last match, which may be empty, is pushed after
  // the loop, so "a@@" gives "a" and "".
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  auto pieces = SplitText(text, from);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) result += to;
    result += pieces[i];
  }
  return result;
}

std::string TMuiltiLangLabel::GetLabels(std::string_view language) const {
  for (const auto& item : FItems)
    if (SameText(item.Language, language)) return item.Text;
  return {};
}

void TMuiltiLangLabel::SetLabels(std::string_view language, std::string_view text) {
  for (auto& item : FItems) {
    if (SameText(item.Language, language)) {
      item.Text = text;
      return;
    }
  }
  FItems.push_back({std::string(language), std::string(text)});
}

std::string TMuiltiLangLabel::Text(std::string_view language) const {
  std::string text = GetLabels(language);
  // An entry that exists but is empty also falls back to ENU.
  return text.empty() ? GetLabels(kEnglish) : text;
}

std::string TMuiltiLangLabel::CurrLangLabel() const {
  return Text(GetCurrLangCode());
}

void TMuiltiLangLabel::LoadFromNode(const pugi::xml_node& parent, const char* name) {
  FItems.clear();
  // A missing child element gives a null node with no children, so the label ends up empty. Text
  // and comment nodes are skipped.
  for (pugi::xml_node item : parent.child(name).children()) {
    if (item.type() != pugi::node_element) continue;
    FItems.push_back({library::Text(item, "Language"), library::Text(item, "Text")});
  }
}

void TMuiltiLangLabel::SaveToNode(pugi::xml_node& parent, const char* name) const {
  pugi::xml_node label = parent.append_child(name);
  for (const auto& item : FItems) {
    // Entries are written as "Items" elements, while loading accepts any element name.
    pugi::xml_node entry = label.append_child("Items");
    library::AddAttr(entry, "Language", item.Language);
    library::AddAttr(entry, "Text", item.Text);
  }
}

std::string TMuiltiLangLabel::LabelStr() const {
  std::string text;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) text += kEntrySeparator;
    text += FItems[i].Language + std::string(kCodeSeparator) + FItems[i].Text;
  }
  // Line breaks are replaced after joining: ENU "A\r\nB" and DEU "C" become
  // "ENU::A#13#10B@@DEU::C".
  return ReplaceAll(text, kLineBreak, kLineBreakText);
}

void TMuiltiLangLabel::SetLabelStr(std::string_view text) {
  FItems.clear();
  for (std::string_view piece : SplitText(text, kEntrySeparator)) {
    // Only the first "::" separates code from text, so the text itself may contain "::".
    size_t at = piece.find(kCodeSeparator);
    if (at == std::string_view::npos) continue;  // a piece without a code is not an entry
    FItems.push_back({std::string(piece.substr(0, at)),
                      ReplaceAll(piece.substr(at + kCodeSeparator.size()), kLineBreakText, kLineBreak)});
  }
}

}  // namespace kvz
