#pragma once

// Where the program finds its files. The executable's folder holds the settings file, the language files
// and translog.txt; the application folder holds Lib/ and Project/. A build puts the executable into
// build/bin, so a folder named "bin" (any case) hands the application folder up to its parent.

#include <filesystem>

namespace kvz::ui {

struct TAppPaths {
  std::filesystem::path ExeFile;     // the running executable
  std::filesystem::path ExeDir;      // settings, language files, translog.txt
  std::filesystem::path AppDir;      // ExeDir, or its parent when ExeDir is named "bin"
  std::filesystem::path LibDir;      // AppDir/Lib: catalogues, DevList.xml, device views
  std::filesystem::path ProjectDir;  // AppDir/Project: where New and Open start
};

TAppPaths ComputeAppPaths(const std::filesystem::path& exeFile);

// Computes the folders once for the whole run (before any window exists); tests point it at a folder of
// their own.
void InitAppPath(const std::filesystem::path& exeFile);
const TAppPaths& AppPath();

}  // namespace kvz::ui
