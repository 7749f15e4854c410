#pragma once

// The site's own captions (CusLabel.ini): "name=value" lines that replace a device type or view name
// wherever the library shows one.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvz {

class TCusLabelManager {
 public:
  // Replaces the table with the lines of the file; a missing file leaves an empty table. A byte-order
  // mark selects UTF-8 or UTF-16, otherwise the code page is used.
  void LoadLabel(const std::filesystem::path& fileName);
  void LoadLabelText(std::string_view fileBytes);
  // The value of the first line whose name equals `text` ignoring letter case, else `text` itself.
  std::string GetCusLabel(std::string_view text) const;

 private:
  std::vector<std::pair<std::string, std::string>> FLines;
};

}  // namespace kvz
