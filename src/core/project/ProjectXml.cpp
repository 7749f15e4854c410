/*
 * Reads and writes project-file elements. TReader looks up each attribute from the position of the
 * previous one. It turns a missing attribute, a non-decimal number or an out-of-range code into
 * EConvertError through Fail, whose message begins with ElementPath. TWriter appends to the
 * caller's string: Open writes "<name" and leaves the start tag open for Text and Int, and the
 * next Open or Close ends it. The FOpen stack of names drives indentation and closing tags, so
 * each Open needs one Close. AppendEscaped prepares attribute values.
 */
#include "ProjectXml.h"

#include "ProjectText.h"
#include "common/ConvertError.h"

namespace kvz::xml {

namespace {

// Elements that occur once in their parent and so need no number in a path.
bool IsSection(std::string_view name) {
  // Elements named here get no position or ID in a path.
  for (std::string_view section :
       {"Project", "IPNodes", "Properties", "CSNodes", "DSNodes", "IMNodes", "VideoResources", "Buildings",
        "NameLists", "ValueStores", "Prop", "Param"})
    if (name == section) return true;
  return false;
}

std::string ElementLabel(pugi::xml_node element) {
  std::string label = element.name();
  if (IsSection(label)) return label;
  // Counts only element siblings before this one, from 1. The third IPNode gives "IPNode 3", and
  // with an ID attribute "IPNode 3 (ID …)"; ID is tried before DeviceID.
  int position = 1;
  for (pugi::xml_node sibling = element.previous_sibling(); sibling; sibling = sibling.previous_sibling())
    if (sibling.type() == pugi::node_element) ++position;
  label.append(" ").append(std::to_string(position));
  for (const char* key : {"ID", "DeviceID"})
    if (pugi::xml_attribute id = element.attribute(key))
      return label.append(" (").append(key).append(" ").append(id.value()).append(")");
  return label;
}

// Always throws, which lets ToInt and ToCode end without a return after calling it.
[[noreturn]] void Fail(pugi::xml_node element, const char* name, const std::string& problem) {
  throw EConvertError(ElementPath(element) + ": attribute " + name + " " + problem);
}

// Attribute values escaped as XML needs them; tab, CR and LF as character references, so that reading
// keeps them. XML 1.0 has no other control character, not even as a reference: older projects may hold
// them in names, and they are left out.
void AppendEscaped(std::string& out, std::string_view value) {
  // `start` marks the first byte not yet copied. A run of plain bytes is appended in one piece
  // when an escape or a dropped byte interrupts it, or at the end.
  size_t start = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    const char* entity = c == '&'   ? "&amp;"
                         : c == '<' ? "&lt;"
                         : c == '>' ? "&gt;"
                         : c == '"' ? "&quot;"
                                    : nullptr;
    // Plain bytes include every byte of 0x80 and up, so UTF-8 passes unchanged.
    if (entity == nullptr && c >= 0x20) continue;
    out.append(value.substr(start, i - start));
    if (entity != nullptr) {
      out += entity;
    } else if (IsXmlLineControl(static_cast<char>(c))) {
      // Two decimal digits: tab 9 gives "&#09;", LF gives "&#10;", CR gives "&#13;".
      const char reference[] = {'&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10),
                                ';'};
      out.append(reference, sizeof(reference));
    }
    // For a dropped control byte nothing is appended, and start just skips it.
    start = i + 1;
  }
  out.append(value.substr(start));
}

}  // namespace

std::string ElementPath(pugi::xml_node element) {
  // The elements below Root, innermost last; a section of Root is named only when the problem is in
  // the section element itself.
  std::string path;
  // Stops at Root, whose parent is the document, so Root is never named.
  for (; element.type() == pugi::node_element && element.parent().type() == pugi::node_element;
       element = element.parent()) {
    // An element directly under Root is named only when nothing inner has been named yet. A
    // problem at a section itself gives just "IPNodes".
    bool isRootSection = element.parent().parent().type() == pugi::node_document;
    if (isRootSection && !path.empty()) break;
    path = path.empty() ? ElementLabel(element) : ElementLabel(element) + ", " + path;
  }
  return path;
}

pugi::xml_attribute TReader::Required(const char* name) {
  pugi::xml_attribute attribute = Find(name);
  if (!attribute) Fail(FElement, name, "is missing");
  return attribute;
}

int TReader::ToInt(const char* name, const char* text) {
  if (auto value = ParseDecimal(text)) return *value;
  // Fail throws, so no value is returned after it.
  Fail(FElement, name, std::string("is not a number (\"") + text + "\")");
}

int TReader::ToCode(const char* name, const char* text, int maxCode) {
  // With maxCode rtQSW (4), the values 0..4 pass; 5 or -1 give "has an unknown code".
  int code = ToInt(name, text);
  if (code < 0 || code > maxCode) Fail(FElement, name, "has an unknown code " + std::to_string(code));
  return code;
}

std::string TReader::Text(const char* name) {
  return Required(name).value();
}

std::string TReader::OptionalText(const char* name) {
  // A missing attribute gives empty text, not an error.
  return Find(name).value();
}

int TReader::Int(const char* name) {
  return ToInt(name, Required(name).value());
}

int TReader::OptionalInt(const char* name, int fallback) {
  pugi::xml_attribute attribute = Find(name);
  // The fallback applies only when the attribute is absent; a present but non-decimal value still
  // raises.
  return attribute ? ToInt(name, attribute.value()) : fallback;
}

int TReader::Code(const char* name, int maxCode) {
  return ToCode(name, Required(name).value(), maxCode);
}

int TReader::OptionalCode(const char* name, int maxCode, int fallback) {
  pugi::xml_attribute attribute = Find(name);
  return attribute ? ToCode(name, attribute.value(), maxCode) : fallback;
}

void TWriter::Declaration() {
  FOut += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
}

void TWriter::Indent() {
  // Two spaces per enclosing element: Open indents before pushing and Close after popping, so a
  // closing tag lines up with its start tag.
  FOut.append(2 * FOpen.size(), ' ');
}

void TWriter::FinishStartTag() {
  // Does nothing when no start tag is open, so Open and Close can call it freely.
  if (!FInStartTag) return;
  FOut += ">\n";
  FInStartTag = false;
}

void TWriter::Open(const char* name) {
  FinishStartTag();
  Indent();
  (FOut += '<') += name;
  FOpen.push_back(name);
  FInStartTag = true;
}

void TWriter::Close() {
  // Only the pointer is stored, so the name passed to Open must stay valid until this Close.
  const char* name = FOpen.back();
  FOpen.pop_back();
  // An element with no children becomes "<name … />".
  if (FInStartTag) {
    FOut += " />\n";
    FInStartTag = false;
    return;
  }
  Indent();
  ((FOut += "</") += name) += ">\n";
}

void TWriter::Text(const char* name, std::string_view value) {
  ((FOut += ' ') += name) += "=\"";
  AppendEscaped(FOut, value);
  FOut += '"';
}

void TWriter::Int(const char* name, int value) {
  // std::to_string writes plain decimal, which ParseDecimal reads back.
  Text(name, std::to_string(value));
}

}  // namespace kvz::xml
