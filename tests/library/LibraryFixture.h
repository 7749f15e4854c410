#pragma once

// Small helpers shared by the library tests: a scratch folder and files written into it.

#include <filesystem>
#include <fstream>
#include <string>

#include "common/ObjectID.h"
#include "library/Catalogues.h"

namespace kvz {

class TTempFolder {
 public:
  TTempFolder() : Path(std::filesystem::temp_directory_path() / ("kvz-library-" + NewObjectID())) {
    std::filesystem::create_directories(Path);
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    std::filesystem::path file = Path / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  std::filesystem::path Path;
};

inline std::filesystem::path ShippedLibrary() {
  return std::filesystem::path(KVZ_SOURCE_DIR) / "Lib";
}

// The program's catalogues, as a new installation has them.
inline void LoadShippedCatalogues() {
  Catalogues().LoadFromFolder(ShippedLibrary());
}

}  // namespace kvz
