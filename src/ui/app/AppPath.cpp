#include "app/AppPath.h"

#include "common/AppPath.h"

namespace kvz::ui {

namespace {
TAppPaths gPaths;
}

TAppPaths ComputeAppPaths(const std::filesystem::path& exeFile) {
  TAppPaths paths;
  paths.ExeFile = std::filesystem::absolute(exeFile).lexically_normal();
  paths.ExeDir = paths.ExeFile.parent_path();
  paths.AppDir = ApplicationFolderOf(paths.ExeDir);
  paths.LibDir = paths.AppDir / "Lib";
  paths.ProjectDir = paths.AppDir / "Project";
  return paths;
}

void InitAppPath(const std::filesystem::path& exeFile) {
  gPaths = ComputeAppPaths(exeFile);
}

const TAppPaths& AppPath() {
  return gPaths;
}

}  // namespace kvz::ui
