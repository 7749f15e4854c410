#pragma once

// The settings file beside the executable (<base name>.ini) and the keys it holds, declared once with
// their defaults for the desktop program and kvz alike.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/CodePage.h"
#include "lang/KeyValueFile.h"

namespace kvz {

struct TSettingKey {
  std::string_view Name;
  std::string_view Default;
};

// A language code of the catalogue; empty means the user's locale decides.
inline constexpr TSettingKey kLanguageSetting{"Language", ""};
// The 8-bit code page of device texts, tables and files without a byte-order mark (an iconv name).
inline constexpr TSettingKey kCodePageSetting{"CodePage", kDefaultCodePage};
// The one local IPv4 address the desktop program's engines and discovery use; empty means every address.
inline constexpr TSettingKey kBindAddressSetting{"BindAddress", ""};
// The transfer workers' pause between two steps, in milliseconds (0 to 1000).
inline constexpr TSettingKey kTransferPauseSetting{"TransferPause", "5"};

// <folder>/<base name>.ini
std::filesystem::path SettingsFilePath(const std::filesystem::path& folder, std::string_view baseName);

class TAppSettings {
 public:
  // Reads the settings file; a missing file holds no values.
  static TAppSettings Load(const std::filesystem::path& path);

  // The file's value, or the key's default when the file has none.
  std::string Get(const TSettingKey& key) const;
  void Set(const TSettingKey& key, std::string_view value);
  // Rewrites the file atomically, keeping the lines of other names. Returns an error text naming the file,
  // or nothing on success. A file that exists but could not be read is never overwritten.
  std::optional<std::string> Save() const;

 private:
  std::filesystem::path FPath;
  TKeyValueFile FFile;
  bool FUnreadable = false;
};

// Puts the CodePage setting into force; an unknown name keeps the default code page. Returns false then.
bool ApplyCodePageSetting(const TAppSettings& settings);

}  // namespace kvz
