/*
 * Works out where the program keeps its data, languages and settings. The executable folder comes
 * from /proc/self/exe, and the application folder is one level above it when that folder is named
 * "bin". The installed layout applies only when there is no Lib beside the application folder but
 * share/kv-zerevur/Lib exists: data and languages then come from that share folder, and settings
 * from the XDG config folder or ~/.config. Otherwise data stays in the application folder and
 * languages and settings stay beside the executable.
 */
#include "AppPath.h"

#include <cstdlib>

#include "MyUtilityUnit.h"

namespace kvz {

namespace {

std::filesystem::path Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  // When the link cannot be read, the current directory stands in for the executable folder.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path ApplicationFolderOf(const std::filesystem::path& executableFolder) {
  std::filesystem::path folder = executableFolder;
  if (!folder.has_filename()) folder = folder.parent_path();  // a trailing separator
  // For example, /opt/kvz/bin gives /opt/kvz, while any other folder name is kept as it is.
  if (SameText(folder.filename().string(), "bin")) return folder.parent_path();
  return folder;
}

TProgramFolders ProgramFoldersOf(const std::filesystem::path& executableFolder,
                                 const std::filesystem::path& home, const std::filesystem::path& configHome) {
  TProgramFolders folders;
  folders.Executable = executableFolder;
  folders.Application = ApplicationFolderOf(executableFolder);
  const std::filesystem::path shared = folders.Application / "share" / "kv-zerevur";
  std::error_code error;
  // The error_code overloads do not throw, so a filesystem failure simply leaves the layout not
  // installed.
  folders.Installed = !std::filesystem::exists(folders.Application / "Lib", error) &&
                      std::filesystem::is_directory(shared / "Lib", error);
  if (!folders.Installed) {
    folders.Data = folders.Application;
    folders.Languages = folders.Settings = executableFolder;
    return folders;
  }
  folders.Data = folders.Languages = shared;
  // An empty or unset XDG_CONFIG_HOME falls back to HOME/.config.
  const std::filesystem::path config = !configHome.empty() ? configHome : home / ".config";
  folders.Settings = config / "kv-zerevur";
  return folders;
}

TProgramFolders ProgramFolders() {
  return ProgramFoldersOf(ExecutableFolder(), Environment("HOME"), Environment("XDG_CONFIG_HOME"));
}

std::filesystem::path ApplicationFolder() {
  return ApplicationFolderOf(ExecutableFolder());
}

std::filesystem::path LibraryFolder() {
  return ProgramFolders().Data / "Lib";
}

}  // namespace kvz
