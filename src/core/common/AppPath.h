#pragma once

// The program's folders, the same for the desktop program, kvz and kvz-devsim. A build or a copied folder
// keeps everything together: the executable folder holds the settings file, the language files and
// translog.txt; the application folder is the executable folder, or its parent when that folder is named
// "bin" (any letter case), and holds Lib/ and examples/. An installation under a prefix (bin/ beside
// share/kv-zerevur/, no Lib/ of its own) keeps the shipped files in share/kv-zerevur and the user's own
// files in the user's configuration folder, since bin/ is not the user's to write.

#include <filesystem>

namespace kvz {

struct TProgramFolders {
  std::filesystem::path Executable;   // the running executable's folder
  std::filesystem::path Application;  // Executable, or its parent when it is named "bin"
  std::filesystem::path Data;         // Lib/ and examples/
  std::filesystem::path Languages;    // the language files
  std::filesystem::path Settings;     // the settings file and translog.txt
  bool Installed = false;             // the prefix layout
};

// The folders for a given executable folder; `home` and `configHome` (empty: not set) stand for $HOME and
// $XDG_CONFIG_HOME.
TProgramFolders ProgramFoldersOf(const std::filesystem::path& executableFolder,
                                 const std::filesystem::path& home, const std::filesystem::path& configHome);
// The folders of the running executable.
TProgramFolders ProgramFolders();

std::filesystem::path ExecutableFolder();
// The application folder for a given executable folder.
std::filesystem::path ApplicationFolderOf(const std::filesystem::path& executableFolder);
std::filesystem::path ApplicationFolder();
std::filesystem::path LibraryFolder();  // the data folder's "Lib"

}  // namespace kvz
