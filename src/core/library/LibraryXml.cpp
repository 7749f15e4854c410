/*
 * Turns library XML into values and messages. Files are read into a pugixml document and a failure
 * comes back either as a returned reason (LoadXmlFile) or as ELibraryError. Documents are written
 * back through XmlText and an atomic write. Every integer attribute goes through ParseDecimal, so
 * each one is range-checked without locale or stream state; RequiredInt and IntOr are narrowings
 * of RequiredIntIn. Errors name the element with Describe, and callers wrap them with NamingFile
 * to put the file name in front.
 */
#include "LibraryXml.h"

#include <limits>
#include <sstream>

#include "LibraryError.h"
#include "common/ConvertError.h"
#include "common/FileUtil.h"

namespace kvz::library {

namespace {

// "Property 12" or "DefineInfo": enough for the user to find the element in the file.
std::string Describe(const pugi::xml_node& node) {
  std::string text = node.name();
  if (pugi::xml_attribute id = node.attribute("ID")) text += std::string(" ") + id.value();
  return text;
}

}  // namespace

int64_t RequiredIntIn(const pugi::xml_node& node, const char* name, int64_t min, int64_t max) {
  pugi::xml_attribute attr = node.attribute(name);
  if (!attr) throw EConvertError(Describe(node) + ": attribute " + name + " is missing");
  auto value = ParseDecimal(attr.value(), min, max);
  if (!value) {
    // The range is quoted only when it is narrower than int32: Permission's 0..255 gives " in
    // 0..255", while RequiredInt's full int32 range adds nothing.
    bool narrowed = min > std::numeric_limits<int32_t>::min() || max < std::numeric_limits<int32_t>::max();
    std::string range = narrowed ? " in " + std::to_string(min) + ".." + std::to_string(max) : "";
    throw EConvertError(Describe(node) + ": attribute " + name + " is not a number" + range + " (\"" +
                        attr.value() + "\")");
  }
  return *value;
}

std::optional<int64_t> ParseDecimal(std::string_view text, int64_t min, int64_t max) {
  bool negative = false;
  // A lone sign leaves the text empty and is rejected just below; "+5" and "5" read alike.
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulated as a magnitude so that the whole 64-bit range, the most negative number included, reads.
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  uint64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    // Overflow is tested before multiplying. The magnitude may reach 2^63 exactly, one past
    // INT64_MAX, so that "-9223372036854775808" reads.
    if (magnitude > (kLimit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // 2^63 is valid only with a minus sign, so "9223372036854775808" fails here.
  if (!negative && magnitude == kLimit) return std::nullopt;
  // 0 - magnitude wraps in unsigned arithmetic, so 2^63 becomes INT64_MIN after the cast.
  int64_t value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  if (value < min || value > max) return std::nullopt;
  return value;
}

// The optional is inverted: nullopt means success, and a string is the reason for failure.
std::optional<std::string> LoadXmlFile(const std::filesystem::path& path, pugi::xml_document& doc) {
  auto bytes = ReadFileBytes(path);
  if (!bytes) return std::string("cannot read the file");
  pugi::xml_parse_result result = doc.load_buffer(bytes->data(), bytes->size());
  if (!result) {
    return std::string("not a valid XML file (") + result.description() + " at byte " +
           std::to_string(result.offset) + ")";
  }
  return std::nullopt;
}

void LoadXmlFileOrThrow(const std::filesystem::path& path, pugi::xml_document& doc) {
  if (auto error = LoadXmlFile(path, doc)) throw ELibraryError("\"" + path.string() + "\": " + *error);
}

pugi::xml_node RequireRoot(const pugi::xml_document& doc, const std::filesystem::path& path) {
  pugi::xml_node root = doc.child("Root");
  if (!root) throw ELibraryError("\"" + path.string() + "\": the element Root is missing");
  return root;
}

std::string XmlText(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
  return out.str();
}

void SaveXmlFile(const pugi::xml_document& doc, const std::filesystem::path& path) {
  // The document is serialised in full before the write starts, and the message raised is the text
  // WriteFileAtomic returns.
  if (auto error = WriteFileAtomic(path, XmlText(doc))) throw ELibraryError(*error);
}

int32_t RequiredInt(const pugi::xml_node& node, const char* name) {
  return static_cast<int32_t>(
      RequiredIntIn(node, name, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t IntOr(const pugi::xml_node& node, const char* name, int32_t fallback) {
  // Only a missing attribute gives the fallback; a present but malformed one still raises.
  return node.attribute(name) ? RequiredInt(node, name) : fallback;
}

std::string Text(const pugi::xml_node& node, const char* name) {
  // pugixml gives an empty string as the value of a missing attribute.
  return node.attribute(name).value();
}

pugi::xml_node RequiredChild(const pugi::xml_node& node, const char* name) {
  pugi::xml_node child = node.child(name);
  if (!child) throw ELibraryError(Describe(node) + ": the element " + name + " is missing");
  return child;
}

void AddAttr(pugi::xml_node& node, const char* name, std::string_view value) {
  // The value is copied into a std::string because a string_view need not end in a NUL and
  // set_value needs one.
  node.append_attribute(name).set_value(std::string(value).c_str());
}

void AddAttr(pugi::xml_node& node, const char* name, int64_t value) {
  node.append_attribute(name).set_value(std::to_string(value).c_str());
}

}  // namespace kvz::library
