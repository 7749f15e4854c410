#pragma once

// The library's loaders read files: each fuzz input is written to one scratch folder of this process and
// loaded from there, so the real reading path is what gets exercised.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace kvz::fuzz {

// Created on first use, removed when the process ends.
class TScratchFolder {
 public:
  TScratchFolder()
      : Path(std::filesystem::temp_directory_path() / ("kvz-fuzz-library-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(Path);
  }
  ~TScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  const std::filesystem::path Path;
};

inline const std::filesystem::path& ScratchFolder() {
  static const TScratchFolder folder;
  return folder.Path;
}

inline std::filesystem::path WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  std::filesystem::path file = ScratchFolder() / name;
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return file;
}

// A loader may refuse input with an error; anything else escaping it is a fault.
template <class Action>
bool Refused(Action action) {
  try {
    action();
    return false;
  } catch (const std::runtime_error&) {
    return true;
  }
}

}  // namespace kvz::fuzz
