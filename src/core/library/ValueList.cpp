/*
 * Keeps a property's choices in a vector and converts them to and from two stored forms: an XML
 * element with one child per choice, and one text in which each choice is its value, then its
 * label after "@$@" and its description after "@!@", with choices joined by "@:@". Reading either
 * form first clears the list.
 */
#include "ValueList.h"

#include <algorithm>

#include "LibraryXml.h"

namespace kvz {

namespace {
constexpr std::string_view kChoiceSeparator = "@:@";
constexpr std::string_view kLabelMark = "@$@";
constexpr std::string_view kDescMark = "@!@";

// The text between `mark` and the next of the two marks (or the end); empty when `mark` is absent.
std::string_view PartAfter(std::string_view piece, std::string_view mark, std::string_view otherMark) {
  // Example: piece "5@$@Five@!@Top" with mark "@$@" and otherMark "@!@" gives rest "Five@!@Top",
  // cut at "@!@" to "Five"; with the marks swapped it gives "Top".
  size_t at = piece.find(mark);
  if (at == std::string_view::npos) return {};
  std::string_view rest = piece.substr(at + mark.size());
  return rest.substr(0, rest.find(otherMark));
}
}  // namespace

const TValueItem* TValueList::GetValues(int index) const {
  if (index < 0 || index >= ValueCount()) return nullptr;
  return &FItems[static_cast<size_t>(index)];
}

void TValueList::LoadFromNode(const pugi::xml_node& parent, const char* name) {
  FItems.clear();
  for (pugi::xml_node choice : parent.child(name).children()) {
    // Comment and text nodes are skipped; element names are not checked, so any element child
    // counts as a choice.
    if (choice.type() != pugi::node_element) continue;
    TValueItem item;
    item.Value = library::Text(choice, "Value");
    item.PCLabel.LoadFromNode(choice, "PCLabel");
    item.PCDesc.LoadFromNode(choice, "PCDesc");
    FItems.push_back(std::move(item));
  }
}

void TValueList::SaveToNode(pugi::xml_node& parent, const char* name) const {
  pugi::xml_node list = parent.append_child(name);
  for (const auto& item : FItems) {
    pugi::xml_node choice = list.append_child("Items");
    library::AddAttr(choice, "Value", item.Value);
    item.PCLabel.SaveToNode(choice, "PCLabel");
    item.PCDesc.SaveToNode(choice, "PCDesc");
  }
}

std::string TValueList::ValueStr() const {
  std::string text;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) text += kChoiceSeparator;
    text += FItems[i].Value + std::string(kLabelMark) + FItems[i].PCLabel.LabelStr() +
            std::string(kDescMark) + FItems[i].PCDesc.LabelStr();
  }
  return text;
}

void TValueList::SetValueStr(std::string_view text) {
  FItems.clear();
  if (text.empty()) return;  // no choices, rather than one empty choice
  for (std::string_view piece : SplitText(text, kChoiceSeparator)) {
    TValueItem item;
    // The value is the text before whichever mark comes first; a piece "7" has neither, both finds
    // give npos, and the whole piece becomes the value with empty label and description.
    item.Value = piece.substr(0, std::min(piece.find(kLabelMark), piece.find(kDescMark)));
    item.PCLabel.SetLabelStr(PartAfter(piece, kLabelMark, kDescMark));
    item.PCDesc.SetLabelStr(PartAfter(piece, kDescMark, kLabelMark));
    FItems.push_back(std::move(item));
  }
}

}  // namespace kvz
