#include "AppPath.h"

#include "MyUtilityUnit.h"

namespace kvz {

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path ApplicationFolderOf(const std::filesystem::path& executableFolder) {
  std::filesystem::path folder = executableFolder;
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing separator
  if (SameText(folder.filename().string(), "bin")) return folder.parent_path();
  return folder;
}

std::filesystem::path ApplicationFolder() {
  return ApplicationFolderOf(ExecutableFolder());
}

std::filesystem::path LibraryFolder() {
  return ApplicationFolder() / "Lib";
}

}  // namespace kvz
