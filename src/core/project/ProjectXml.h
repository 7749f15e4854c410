#pragma once

// Reading and writing the attributes of project file elements. A missing required attribute, a number
// that is not decimal or an unknown enumeration code raises EConvertError naming the element and the
// attribute, for example "IPNode 3 (ID 0A1B...): attribute NodeID is not a number ("x")".

#include <pugixml.hpp>

#include <climits>
#include <memory>
#include <string>

namespace kvz::xml {

std::string ReadText(pugi::xml_node element, const char* name);
std::string ReadOptionalText(pugi::xml_node element, const char* name);
int ReadInt(pugi::xml_node element, const char* name);
int ReadOptionalInt(pugi::xml_node element, const char* name, int fallback);
// An enumeration code 0..maxCode.
int ReadCode(pugi::xml_node element, const char* name, int maxCode);
int ReadOptionalCode(pugi::xml_node element, const char* name, int maxCode, int fallback);

// Appends an attribute; attributes keep the order in which they are written.
void WriteText(pugi::xml_node element, const char* name, const std::string& value);
void WriteInt(pugi::xml_node element, const char* name, int value);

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

// Appends one element named `name` per item, in list order, and lets the item write itself into it.
template <typename List>
void SaveItems(const List& list, pugi::xml_node section, const char* name) {
  for (const auto& item : list) item.SaveToNode(section.append_child(name));
}

}  // namespace kvz::xml
