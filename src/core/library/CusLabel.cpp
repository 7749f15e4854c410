/*
 * Reads "name=value" lines into an ordered table and answers caption lookups from it, falling back
 * to the text asked for.
 */
#include "CusLabel.h"

#include "common/CodePage.h"
#include "common/FileUtil.h"
#include "common/MyUtilityUnit.h"

namespace kvz {

void TCusLabelManager::LoadLabel(const std::filesystem::path& fileName) {
  auto bytes = ReadFileBytes(fileName);
  // A file that cannot be read is treated as empty, which clears the table.
  LoadLabelText(bytes ? *bytes : std::string());
}

void TCusLabelManager::LoadLabelText(std::string_view fileBytes) {
  FLines.clear();
  for (const std::string& line : SplitLines(DecodeTextFile(fileBytes))) {
    size_t at = line.find('=');
    // Lines without "=" are skipped. The split is at the first "=", so "A=B=C" maps "A" to "B=C".
    if (at == std::string::npos) continue;
    FLines.emplace_back(line.substr(0, at), line.substr(at + 1));
  }
}

std::string TCusLabelManager::GetCusLabel(std::string_view text) const {
  for (const auto& [name, value] : FLines)
    if (SameText(name, text)) return value;
  return std::string(text);
}

}  // namespace kvz
