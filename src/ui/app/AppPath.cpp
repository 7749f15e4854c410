#include "app/AppPath.h"

#include <QDir>

#include "common/AppPath.h"

namespace kvz::ui {

namespace {
TAppPaths gPaths;
}

TAppPaths ComputeAppPaths(const std::filesystem::path& exeFile) {
  TAppPaths paths;
  paths.ExeFile = std::filesystem::absolute(exeFile).lexically_normal();
  paths.ExeDir = paths.ExeFile.parent_path();
  const TProgramFolders folders = ProgramFoldersOf(paths.ExeDir, QDir::homePath().toStdString(),
                                                   qEnvironmentVariable("XDG_CONFIG_HOME").toStdString());
  paths.AppDir = folders.Application;
  paths.SettingsDir = folders.Settings;
  paths.LangDir = folders.Languages;
  paths.DataDir = folders.Data;
  paths.LibDir = folders.Data / "Lib";
  // An installation's own folders are not the user's to write projects into.
  paths.ProjectDir =
      folders.Installed ? std::filesystem::path(QDir::homePath().toStdString()) : paths.AppDir / "Project";
  return paths;
}

void InitAppPath(const std::filesystem::path& exeFile) {
  gPaths = ComputeAppPaths(exeFile);
  std::error_code ignored;  // a folder that cannot be made shows when the settings are saved
  std::filesystem::create_directories(gPaths.SettingsDir, ignored);
}

const TAppPaths& AppPath() {
  return gPaths;
}

}  // namespace kvz::ui
