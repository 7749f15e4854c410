#pragma once

// Reading and writing project file elements. Reading goes through the pugixml document; a missing
// required attribute, a number that is not decimal or an unknown enumeration code raises EConvertError
// naming the element and the attribute, for example
// "IPNode 3 (ID 0A1B...): attribute NodeID is not a number ("x")". Writing streams the file straight
// from the model in the layout pugixml writes (two-space indentation, UTF-8), which is several times
// faster than building a document first for a project of tens of thousands of devices.

#include <pugixml.hpp>

#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvz::xml {

// The attributes of one element. Lookups start where the previous one ended, so reading attributes in
// the order they are written costs one step each.
class TReader {
 public:
  explicit TReader(pugi::xml_node element) : FElement(element), FHint(element.first_attribute()) {}

  std::string Text(const char* name);
  std::string OptionalText(const char* name);
  int Int(const char* name);
  int OptionalInt(const char* name, int fallback);
  // An enumeration code 0..maxCode.
  int Code(const char* name, int maxCode);
  int OptionalCode(const char* name, int maxCode, int fallback);

 private:
  pugi::xml_attribute Find(const char* name) { return FElement.attribute(name, FHint); }
  pugi::xml_attribute Required(const char* name);
  int ToInt(const char* name, const char* text);
  int ToCode(const char* name, const char* text, int maxCode);

  pugi::xml_node FElement;
  pugi::xml_attribute FHint;
};

// Writes elements and attributes as text; attributes keep the order in which they are written.
class TWriter {
 public:
  explicit TWriter(std::string& out) : FOut(out) {}

  void Declaration();
  void Open(const char* name);
  void Close();
  void Text(const char* name, std::string_view value);
  void Int(const char* name, int value);
  // A child element `name` that `item` fills with its SaveToNode.
  template <typename T>
  void Child(const char* name, const T& item) {
    Open(name);
    item.SaveToNode(*this);
    Close();
  }

 private:
  void FinishStartTag();
  void Indent();

  std::string& FOut;
  std::vector<const char*> FOpen;
  bool FInStartTag = false;
};

// Where an element stands in the file, for error messages: "IPNode 3 (ID ...), DSNodes, DeviceNode 2 (ID
// ...)".
std::string ElementPath(pugi::xml_node element);

// Reads every child element of `section`, whatever its name, as a new T appended to `list`; at most
// `limit` items, further children are ignored.
template <typename T, typename List>
void LoadItems(List& list, pugi::xml_node section, int limit = INT_MAX) {
  for (pugi::xml_node child = section.first_child(); child && list.Count() < limit;
       child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    auto item = std::make_unique<T>();
    item->LoadFromNode(child);
    list.Add(std::move(item));
  }
}

// One element named `name` per item, in list order, filled by the item.
template <typename List>
void SaveItems(const List& list, TWriter& section, const char* name) {
  for (const auto& item : list) section.Child(name, item);
}

}  // namespace kvz::xml
