/*
 * Keeps the program's settings file in memory: Load reads it, Get and Set work on its values, and
 * Save writes it back. Get falls back to each key's default when the file has no value. Load marks
 * a file that exists but failed to read, and Save then refuses to write.
 */
#include "lang/AppSettings.h"

#include <system_error>

#include "common/FileUtil.h"

namespace kvz {

std::filesystem::path SettingsFilePath(const std::filesystem::path& folder, std::string_view baseName) {
  return folder / (std::string(baseName) + ".ini");
}

TAppSettings TAppSettings::Load(const std::filesystem::path& path) {
  TAppSettings settings;
  settings.FPath = path;
  if (std::optional<TKeyValueFile> file = TKeyValueFile::Load(path)) {
    settings.FFile = std::move(*file);
  } else {
    std::error_code error;
    // exists() returns false when it fails, so a set error code also counts, and a path whose
    // state is unknown is treated as unreadable rather than as missing.
    settings.FUnreadable = std::filesystem::exists(path, error) || error;
  }
  return settings;
}

std::string TAppSettings::Get(const TSettingKey& key) const {
  return FFile.Value(key.Name).value_or(std::string(key.Default));
}

void TAppSettings::Set(const TSettingKey& key, std::string_view value) {
  FFile.SetValue(key.Name, value);
}

std::optional<std::string> TAppSettings::Save() const {
  if (FUnreadable) return "Cannot read the settings file " + FPath.string() + "; it was left unchanged";
  return WriteFileAtomic(FPath, FFile.ToBytes());
}

bool ApplyCodePageSetting(const TAppSettings& settings) {
  if (SetCodePage(settings.Get(kCodePageSetting))) return true;
  SetCodePage(kDefaultCodePage);
  return false;
}

}  // namespace kvz
