#pragma once

// XML reading and writing shared by the library's files: documents from and to disk, required and
// optional attributes with messages that name the element and attribute at fault.

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "LibraryError.h"
#include "common/ConvertError.h"

namespace kvz::library {

// Decimal integer with an optional sign, inside [min, max]; nothing for any other text.
std::optional<int64_t> ParseDecimal(std::string_view text, int64_t min, int64_t max);

// Parses the file into `doc`; nothing on success, else the reason (unreadable, or the parser's message
// with its byte offset).
std::optional<std::string> LoadXmlFile(const std::filesystem::path& path, pugi::xml_document& doc);
// Like LoadXmlFile, but raises ELibraryError naming the file.
void LoadXmlFileOrThrow(const std::filesystem::path& path, pugi::xml_document& doc);
// The first top-level element `Root`; raises ELibraryError naming the file when there is none.
pugi::xml_node RequireRoot(const pugi::xml_document& doc, const std::filesystem::path& path);

// UTF-8 with declaration and two-space indentation.
std::string XmlText(const pugi::xml_document& doc);
// Writes the document atomically; raises ELibraryError naming the file when that fails.
void SaveXmlFile(const pugi::xml_document& doc, const std::filesystem::path& path);

// Runs `action`; an error it raises is raised again, of the same kind, with the file named first.
template <class Action>
void NamingFile(const std::filesystem::path& fileName, Action action) {
  std::string prefix = "\"" + fileName.string() + "\": ";
  try {
    action();
  } catch (const EConvertError& error) {
    throw EConvertError(prefix + error.what());
  } catch (const ELibraryError& error) {
    throw ELibraryError(prefix + error.what());
  }
}

// Attribute readers. The int readers raise EConvertError ("<element> ...: attribute X is missing / is
// not a number") so a malformed file names its fault.
int64_t RequiredIntIn(const pugi::xml_node& node, const char* name, int64_t min, int64_t max);
int32_t RequiredInt(const pugi::xml_node& node, const char* name);
int32_t IntOr(const pugi::xml_node& node, const char* name, int32_t fallback);
std::string Text(const pugi::xml_node& node, const char* name);  // missing gives empty text
// The first child of that name; raises ELibraryError when it is missing.
pugi::xml_node RequiredChild(const pugi::xml_node& node, const char* name);

// Appends an attribute (attributes keep the order in which they are appended).
void AddAttr(pugi::xml_node& node, const char* name, std::string_view value);
void AddAttr(pugi::xml_node& node, const char* name, int64_t value);

}  // namespace kvz::library
