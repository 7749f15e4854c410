#include "ProjectXml.h"

#include <cstring>
#include <string_view>

#include "ProjectText.h"
#include "common/ConvertError.h"

namespace kvz::xml {

namespace {

// Elements that occur once in their parent and so need no number in a path.
bool IsSection(std::string_view name) {
  for (std::string_view section :
       {"Project", "IPNodes", "Properties", "CSNodes", "DSNodes", "IMNodes", "VideoResources", "Buildings",
        "NameLists", "ValueStores", "Prop", "Param"})
    if (name == section) return true;
  return false;
}

std::string ElementLabel(pugi::xml_node element) {
  std::string label = element.name();
  if (IsSection(label)) return label;
  int position = 1;
  for (pugi::xml_node sibling = element.previous_sibling(); sibling; sibling = sibling.previous_sibling())
    if (sibling.type() == pugi::node_element) ++position;
  label += " " + std::to_string(position);
  for (const char* key : {"ID", "DeviceID"})
    if (pugi::xml_attribute id = element.attribute(key)) return label + " (" + key + " " + id.value() + ")";
  return label;
}

[[noreturn]] void Fail(pugi::xml_node element, const char* name, const std::string& problem) {
  throw EConvertError(ElementPath(element) + ": attribute " + name + " " + problem);
}

int ToInt(pugi::xml_node element, const char* name, const char* text) {
  if (auto value = ParseDecimal(text)) return *value;
  Fail(element, name, std::string("is not a number (\"") + text + "\")");
}

int ToCode(pugi::xml_node element, const char* name, const char* text, int maxCode) {
  int code = ToInt(element, name, text);
  if (code < 0 || code > maxCode) Fail(element, name, "has an unknown code " + std::to_string(code));
  return code;
}

pugi::xml_attribute Required(pugi::xml_node element, const char* name) {
  pugi::xml_attribute attribute = element.attribute(name);
  if (!attribute) Fail(element, name, "is missing");
  return attribute;
}

}  // namespace

std::string ElementPath(pugi::xml_node element) {
  // The elements below Root, innermost last; a section of Root is named only when the problem is in
  // the section element itself.
  std::string path;
  for (; element.type() == pugi::node_element && element.parent().type() == pugi::node_element;
       element = element.parent()) {
    bool isRootSection = element.parent().parent().type() == pugi::node_document;
    if (isRootSection && !path.empty()) break;
    path = path.empty() ? ElementLabel(element) : ElementLabel(element) + ", " + path;
  }
  return path;
}

std::string ReadText(pugi::xml_node element, const char* name) {
  return Required(element, name).value();
}

std::string ReadOptionalText(pugi::xml_node element, const char* name) {
  return element.attribute(name).value();
}

int ReadInt(pugi::xml_node element, const char* name) {
  return ToInt(element, name, Required(element, name).value());
}

int ReadOptionalInt(pugi::xml_node element, const char* name, int fallback) {
  pugi::xml_attribute attribute = element.attribute(name);
  return attribute ? ToInt(element, name, attribute.value()) : fallback;
}

int ReadCode(pugi::xml_node element, const char* name, int maxCode) {
  return ToCode(element, name, Required(element, name).value(), maxCode);
}

int ReadOptionalCode(pugi::xml_node element, const char* name, int maxCode, int fallback) {
  pugi::xml_attribute attribute = element.attribute(name);
  return attribute ? ToCode(element, name, attribute.value(), maxCode) : fallback;
}

void WriteText(pugi::xml_node element, const char* name, const std::string& value) {
  element.append_attribute(name).set_value(value.c_str());
}

void WriteInt(pugi::xml_node element, const char* name, int value) {
  element.append_attribute(name).set_value(value);
}

}  // namespace kvz::xml
