#include "lang/KeyValueFile.h"

#include <algorithm>

#include "common/FileUtil.h"
#include "common/MyUtilityUnit.h"

namespace kvz {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The first line break of the text, so that a rewritten file keeps its style.
std::string FirstLineBreak(std::string_view text) {
  size_t at = text.find_first_of("\r\n");
  if (at == std::string_view::npos) return "\n";
  if (text[at] == '\n') return "\n";
  return at + 1 < text.size() && text[at + 1] == '\n' ? "\r\n" : "\r";
}

}  // namespace

TKeyValueFile TKeyValueFile::FromBytes(std::string_view bytes) {
  TKeyValueFile file;
  file.FUnicode = DetectEncoding(bytes) != TTextEncoding::CodePage;
  // A code-page file is split as bytes (line breaks are the same bytes in every 8-bit code page), so lines
  // that are never set are written back unchanged, even bytes the code page does not define.
  const std::string text = file.FUnicode ? DecodeTextFile(bytes) : std::string(bytes);
  file.FLineBreak = FirstLineBreak(text);
  for (std::string& line : SplitLines(text)) file.AddLine(std::move(line));
  return file;
}

std::optional<TKeyValueFile> TKeyValueFile::Load(const std::filesystem::path& path) {
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  return FromBytes(*bytes);
}

void TKeyValueFile::AddLine(std::string line) {
  const std::string decoded = Decode(line);
  FLines.push_back(std::move(line));
  size_t equals = decoded.find('=');
  if (equals == std::string::npos) return;
  std::string name = decoded.substr(0, equals);
  // try_emplace keeps the first line of a name.
  FEntries.try_emplace(UpperCase(name), TEntry{FLines.size() - 1, name, decoded.substr(equals + 1)});
}

std::string TKeyValueFile::Decode(std::string_view line) const {
  return FUnicode ? std::string(line) : FromCodePage(line);
}

std::string TKeyValueFile::Encode(std::string_view utf8) const {
  return FUnicode ? std::string(utf8) : ToCodePage(utf8);
}

std::vector<std::string> TKeyValueFile::Names() const {
  std::vector<std::string> names;
  for (const std::string& line : FLines) {
    const std::string decoded = Decode(line);
    if (size_t equals = decoded.find('='); equals != std::string::npos)
      names.push_back(decoded.substr(0, equals));
  }
  return names;
}

std::optional<std::string> TKeyValueFile::Value(std::string_view name) const {
  auto found = FEntries.find(UpperCase(name));
  if (found == FEntries.end()) return std::nullopt;
  return found->second.Value;
}

void TKeyValueFile::SetValue(std::string_view name, std::string_view value) {
  std::string oneLine(value);
  std::replace_if(
      oneLine.begin(), oneLine.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  auto found = FEntries.find(UpperCase(name));
  if (found == FEntries.end()) {
    AddLine(Encode(std::string(name) + "=" + oneLine));
    return;
  }
  TEntry& entry = found->second;
  entry.Value = std::move(oneLine);
  FLines[entry.Line] = Encode(entry.Name + "=" + entry.Value);
}

std::string TKeyValueFile::ToBytes() const {
  std::string bytes = FUnicode ? std::string(kUtf8Bom) : std::string();
  for (const std::string& line : FLines) bytes += line + FLineBreak;
  return bytes;
}

}  // namespace kvz
