#pragma once

// Where the program finds its files (see common/AppPath.h for the two layouts). In a build or a copied
// folder the executable's folder holds the settings file, the language files and translog.txt, and the
// application folder holds Lib/, examples/ and Project/; a build puts the executable into build/bin, so a
// folder named "bin" (any case) hands the application folder up to its parent. An installation keeps the
// shipped files in share/kv-zerevur and the settings and translog.txt in the user's configuration folder.

#include <filesystem>

namespace kvz::ui {

struct TAppPaths {
  std::filesystem::path ExeFile;      // the running executable
  std::filesystem::path ExeDir;       // its folder
  std::filesystem::path AppDir;       // ExeDir, or its parent when ExeDir is named "bin"
  std::filesystem::path SettingsDir;  // the settings file and translog.txt
  std::filesystem::path LangDir;      // the language files
  std::filesystem::path DataDir;      // Lib/ and examples/
  std::filesystem::path LibDir;       // DataDir/Lib: catalogues, DevList.xml, device views
  std::filesystem::path ProjectDir;   // where New and Open start: AppDir/Project, or the home folder
};

TAppPaths ComputeAppPaths(const std::filesystem::path& exeFile);

// Computes the folders once for the whole run (before any window exists) and makes the settings folder
// when it does not exist yet; tests point it at a folder of their own.
void InitAppPath(const std::filesystem::path& exeFile);
const TAppPaths& AppPath();

}  // namespace kvz::ui
