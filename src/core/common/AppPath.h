#pragma once

// The program's folders, the same for the desktop program and kvz: the executable folder holds the
// settings file, the language files and translog.txt; the application folder is the executable folder, or
// its parent when that folder is named "bin" (any letter case); the library is its "Lib" folder.

#include <filesystem>

namespace kvz {

std::filesystem::path ExecutableFolder();
// The application folder for a given executable folder.
std::filesystem::path ApplicationFolderOf(const std::filesystem::path& executableFolder);
std::filesystem::path ApplicationFolder();
std::filesystem::path LibraryFolder();  // application folder / "Lib"

}  // namespace kvz
