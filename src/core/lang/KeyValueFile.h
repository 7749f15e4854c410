#pragma once

// Lines of the form name, "=", value: the format of the language files and of the settings file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/CodePage.h"

namespace kvz {

class TKeyValueFile {
 public:
  // Reads a file's bytes: a byte-order mark selects UTF-8 or UTF-16, otherwise the current code page.
  // Lines end with CR LF, LF or CR. The name is everything before the first "=", the value everything
  // after it, both untrimmed. Lines without "=" are kept but define nothing.
  static TKeyValueFile FromBytes(std::string_view bytes);
  // Nothing when the file does not exist or cannot be read.
  static std::optional<TKeyValueFile> Load(const std::filesystem::path& path);

  // The value (UTF-8) of the first line whose name equals `name`, ignoring ASCII letter case.
  std::optional<std::string> Value(std::string_view name) const;
  // The name of every line that defines one, in file order, repeated names included.
  std::vector<std::string> Names() const;
  // Sets the value of the first line with that name, or appends a line; every other line stays as it was.
  // A line break in `value` becomes a blank, since it would end the line.
  void SetValue(std::string_view name, std::string_view value);

  // The file's bytes. A file read with a byte-order mark is written as UTF-8 with a byte-order mark;
  // a file in the code page keeps the bytes of the lines that were not set.
  std::string ToBytes() const;

 private:
  struct TEntry {
    size_t Line;
    std::string Name;  // as written in the file
    std::string Value;
  };

  void AddLine(std::string line);
  std::string Decode(std::string_view line) const;
  std::string Encode(std::string_view utf8) const;

  bool FUnicode = false;
  std::string FLineBreak = "\n";
  // Each line as the file holds it: 8-bit bytes for a code-page file, UTF-8 for a Unicode one.
  std::vector<std::string> FLines;
  // Upper-cased name to its first line.
  std::unordered_map<std::string, TEntry> FEntries;
};

}  // namespace kvz
