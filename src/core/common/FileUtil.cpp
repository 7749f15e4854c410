#include "FileUtil.h"

#include <fstream>
#include <sstream>

#include "ObjectID.h"

namespace kvz {

std::optional<std::string> WriteFileAtomic(const std::filesystem::path& path, std::string_view content) {
  namespace fs = std::filesystem;
  fs::path temporary = path;
  temporary += ".tmp-" + NewObjectID().substr(0, 8);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return "Cannot create \"" + temporary.string() + "\"";
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return "Cannot write \"" + path.string() + "\" (disk full?)";
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return "Cannot replace \"" + path.string() + "\": " + error.message();
  }
  return std::nullopt;
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return content.str();
}

}  // namespace kvz
