#include "lang/AppLanguageUnit.h"

#include <array>
#include <cstdlib>
#include <system_error>
#include <unordered_map>

#include "common/MyUtilityUnit.h"
#include "lang/AppSettings.h"

namespace kvz {

namespace {

struct TCatalogueEntry {
  std::string_view Code;
  std::string_view NameKey;
};

// Menu order; CUS, the custom language, is chosen only through the settings file.
constexpr std::array<TCatalogueEntry, 12> kCatalogue{{
    {"ENU", langkey::APP_Language_English},
    {"CHS", langkey::APP_Language_SimpleChinese},
    {"CHT", langkey::APP_Language_TraditionalChinese},
    {"DEU", langkey::APP_Language_German},
    {"ESP", langkey::APP_Language_Spanish},
    {"FRA", langkey::APP_Language_French},
    {"ITA", langkey::APP_Language_Italian},
    {"PTG", langkey::APP_Language_Portuguese},
    {"RUS", langkey::APP_Language_Russian},
    {"TRK", langkey::APP_Language_Turkish},
    {"SKY", langkey::APP_Language_Slovak},
    {"CUS", langkey::App_Language_Custom},
}};

// Every named text in one list: the DB_* family, then APP_*, then DM_*.
struct TTextTable {
  std::vector<TLangTextDef> Defs;
  size_t AppFirst, DMFirst;
  std::unordered_map<std::string, size_t> IndexOfKey;  // upper-cased key

  TTextTable() {
    Append(DBTextDefs());
    AppFirst = Defs.size();
    Append(AppTextDefs());
    DMFirst = Defs.size();
    Append(DMTextDefs());
    for (size_t i = 0; i < Defs.size(); ++i) IndexOfKey.emplace(UpperCase(Defs[i].Key), i);
  }
  void Append(const std::vector<TLangTextDef>& family) {
    Defs.insert(Defs.end(), family.begin(), family.end());
  }

  // The first and one past the last index of a family.
  std::pair<size_t, size_t> Range(TLanguageManager::TFamily family) const {
    switch (family) {
      case TLanguageManager::TFamily::DB:
        return {0, AppFirst};
      case TLanguageManager::TFamily::App:
        return {AppFirst, DMFirst};
      case TLanguageManager::TFamily::DM:
        break;
    }
    return {DMFirst, Defs.size()};
  }

  std::optional<size_t> Find(std::string_view key) const {
    auto found = IndexOfKey.find(UpperCase(key));
    if (found == IndexOfKey.end()) return std::nullopt;
    return found->second;
  }
  std::vector<std::string> Defaults() const {
    std::vector<std::string> texts;
    for (const TLangTextDef& def : Defs) texts.push_back(def.Default);
    return texts;
  }
};

// Catalogue codes never change, so they are looked up without the manager's lock. Any letter case.
std::optional<size_t> IndexOfCode(std::string_view code) {
  for (size_t i = 0; i < kCatalogue.size(); ++i)
    if (SameText(kCatalogue[i].Code, code)) return i;
  return std::nullopt;
}

const TTextTable& Table() {
  static const TTextTable table;
  return table;
}

}  // namespace

const std::vector<TLangTextDef>& AppTextDefs() {
  static const std::vector<TLangTextDef> defs{KVZ_APP_TEXTS(KVZ_LANG_DERIVED_DEF, KVZ_LANG_TEXT_DEF)};
  return defs;
}

std::vector<TLanguageItem> DefaultLanguageCatalogue() {
  std::vector<TLanguageItem> catalogue;
  for (const TCatalogueEntry& entry : kCatalogue)
    catalogue.push_back(
        {std::string(entry.Code), entry.NameKey, Table().Defs[*Table().Find(entry.NameKey)].Default});
  return catalogue;
}

std::filesystem::path LangFilePath(const std::filesystem::path& folder, std::string_view baseName,
                                   std::string_view code) {
  return folder / (std::string(baseName) + "." + std::string(code));
}

// The catalogue codes are the three-letter language abbreviations of the desktop platform the language
// files were first made for. A POSIX locale is "language[_TERRITORY][.charset][@modifier]"; its language
// decides, except for Chinese, where the script does: zh_TW, zh_HK, zh_MO and zh@Hant/zh_Hant are
// Traditional (CHT), every other zh Simplified (CHS). All Portuguese (pt_PT, pt_BR) is PTG, all Spanish ESP,
// all German DEU and so on, since the catalogue holds one entry per language. English and the C/POSIX
// locale are ENU; a language outside the catalogue gives no code, so start-up falls back to ENU.
std::string LangCodeFromLocale(std::string_view locale) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kByLanguage{{
      {"en", "ENU"},
      {"de", "DEU"},
      {"es", "ESP"},
      {"fr", "FRA"},
      {"it", "ITA"},
      {"pt", "PTG"},
      {"ru", "RUS"},
      {"tr", "TRK"},
      {"sk", "SKY"},
      {"zh", "CHS"},
  }};
  if (locale == "C" || locale == "POSIX" || locale.starts_with("C.")) return "ENU";
  std::string language(locale.substr(0, locale.find_first_of("_.@-")));
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (language == "zh") {
    const std::string upper = UpperCase(locale);
    for (std::string_view traditional : {"_TW", "_HK", "_MO", "HANT"})
      if (upper.find(traditional) != std::string::npos) return "CHT";
  }
  for (const auto& [prefix, code] : kByLanguage)
    if (language == prefix) return std::string(code);
  return "";
}

std::string OsLangCode() {
  // The POSIX order of precedence for the language of messages.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return LangCodeFromLocale(value);
  }
  return "ENU";
}

TLanguageManager::TLanguageManager() : FCatalogue(DefaultLanguageCatalogue()), FTexts(Table().Defaults()) {}

void TLanguageManager::Start(const std::filesystem::path& folder, std::string_view baseName,
                             std::string_view osLangCode, const std::filesystem::path& langFolder) {
  const std::filesystem::path& languages = langFolder.empty() ? folder : langFolder;
  const TAppSettings settings = TAppSettings::Load(SettingsFilePath(folder, baseName));
  // Language files without a byte-order mark are read in the code page, so it comes first.
  ApplyCodePageSetting(settings);
  size_t current = IndexOfCode(osLangCode).value_or(0);
  if (std::optional<size_t> chosen = IndexOfCode(settings.Get(kLanguageSetting))) current = *chosen;
  std::optional<TKeyValueFile> file =
      TKeyValueFile::Load(LangFilePath(languages, baseName, kCatalogue[current].Code));

  std::lock_guard guard(FLock);
  FFolder = folder;
  FLangFolder = languages;
  FBaseName = baseName;
  FCurrent = current;
  if (file) FKeyList = std::move(*file);
  ReadAllFamilies();
  FTitle = CurrentText(langkey::App_MainCaption);
  ApplyFormatLocked();
}

std::optional<std::string> TLanguageManager::ChangeLanguage(std::string_view code) {
  const std::optional<size_t> index = IndexOfCode(code);
  if (!index) return "Unknown language code \"" + std::string(code) + "\"";
  std::filesystem::path langFile, settingsFile;
  {
    std::lock_guard guard(FLock);
    // Without the executable's folder and name the files would land in whatever folder is current.
    if (FBaseName.empty()) return std::string("The language cannot change before the program has started it");
    langFile = LangFilePath(FLangFolder, FBaseName, kCatalogue[*index].Code);
    settingsFile = SettingsFilePath(FFolder, FBaseName);
  }
  // Files are read outside the lock so that other threads reading texts never wait for the disk.
  std::optional<TKeyValueFile> file = TKeyValueFile::Load(langFile);
  {
    std::lock_guard guard(FLock);
    FCurrent = *index;
    if (file) FKeyList = std::move(*file);
    ReadAllFamilies();
    ApplyFormatLocked();
  }
  TAppSettings settings = TAppSettings::Load(settingsFile);
  settings.Set(kLanguageSetting, kCatalogue[*index].Code);
  return settings.Save();
}

bool TLanguageManager::LoadLangFile(const std::filesystem::path& path) {
  std::optional<TKeyValueFile> file = TKeyValueFile::Load(path);
  if (!file) return false;
  std::lock_guard guard(FLock);
  FKeyList = std::move(*file);
  return true;
}

void TLanguageManager::ReadLangText(std::string_view key, std::string& text) const {
  std::lock_guard guard(FLock);
  if (std::optional<std::string> value = FKeyList.Value(key)) text = std::move(*value);
}

void TLanguageManager::ReadDBTexts() {
  std::lock_guard guard(FLock);
  ReadFamily(TFamily::DB);
}

void TLanguageManager::ReadAppTexts() {
  std::lock_guard guard(FLock);
  ReadFamily(TFamily::App);
}

void TLanguageManager::ReadDMTexts() {
  std::lock_guard guard(FLock);
  ReadFamily(TFamily::DM);
}

void TLanguageManager::ApplyFormatSettings() {
  std::lock_guard guard(FLock);
  ApplyFormatLocked();
}

std::string TLanguageManager::GetCurrLangCode() const {
  std::lock_guard guard(FLock);
  return FCatalogue[FCurrent].Code;
}

int TLanguageManager::CurrLangIndex() const {
  std::lock_guard guard(FLock);
  return static_cast<int>(FCurrent);
}

std::vector<TLanguageItem> TLanguageManager::Catalogue() const {
  std::lock_guard guard(FLock);
  return FCatalogue;
}

std::string TLanguageManager::Text(std::string_view key) const {
  std::optional<size_t> index = Table().Find(key);
  if (!index) return std::string(key);
  std::lock_guard guard(FLock);
  return FTexts[*index];
}

TFormatSettings TLanguageManager::FormatSettings() const {
  std::lock_guard guard(FLock);
  return FFormat;
}

std::string TLanguageManager::ApplicationTitle() const {
  std::lock_guard guard(FLock);
  return FTitle;
}

bool TLanguageManager::HasLangFile(std::string_view code) const {
  std::optional<size_t> index = IndexOfCode(code);
  if (!index) return false;
  std::lock_guard guard(FLock);
  std::error_code error;
  return std::filesystem::is_regular_file(LangFilePath(FLangFolder, FBaseName, kCatalogue[*index].Code),
                                          error);
}

void TLanguageManager::ReadFamily(TFamily family) {
  const auto [first, end] = Table().Range(family);
  for (size_t i = first; i < end; ++i)
    if (std::optional<std::string> value = FKeyList.Value(Table().Defs[i].Key)) FTexts[i] = std::move(*value);
  if (family == TFamily::App) RefreshDisplayNames();
}

void TLanguageManager::ReadAllFamilies() {
  ReadFamily(TFamily::DB);
  ReadFamily(TFamily::App);
  ReadFamily(TFamily::DM);
}

void TLanguageManager::RefreshDisplayNames() {
  for (TLanguageItem& item : FCatalogue) item.DisplayName = CurrentText(item.NameKey);
}

void TLanguageManager::ApplyFormatLocked() {
  ApplyFormatTexts(FFormat, [this](std::string_view key) { return CurrentText(key); });
}

const std::string& TLanguageManager::CurrentText(std::string_view key) const {
  return FTexts[*Table().Find(key)];
}

TLanguageManager& AppLanguage() {
  static TLanguageManager manager;
  return manager;
}

void StartLanguage(const std::filesystem::path& folder, std::string_view baseName,
                   const std::filesystem::path& langFolder) {
  AppLanguage().Start(folder, baseName, OsLangCode(), langFolder);
}

std::string GetCurrLangCode() {
  return AppLanguage().GetCurrLangCode();
}

std::string LangText(std::string_view key) {
  return AppLanguage().Text(key);
}

}  // namespace kvz
