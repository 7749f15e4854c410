#pragma once

// The language catalogue, the current language and the named texts through which every visible text
// passes: compiled-in English defaults, overridden by the language file of the current language.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/DMLanguage.h"
#include "lang/FormatSettings.h"
#include "lang/KeyValueFile.h"
#include "lang/MyLanguage.h"

// General window texts, menu captions, message titles, number and date formats, language names.
#define KVZ_APP_TEXTS(DERIVED, TEXT)                                                                       \
  DERIVED(APP_Language_English)                                                                            \
  DERIVED(APP_Language_French)                                                                             \
  DERIVED(APP_Language_German)                                                                             \
  DERIVED(APP_Language_Italian)                                                                            \
  DERIVED(APP_Language_Portuguese)                                                                         \
  DERIVED(APP_Language_Spanish)                                                                            \
  DERIVED(APP_Language_Russian)                                                                            \
  DERIVED(APP_Language_Turkish)                                                                            \
  DERIVED(APP_Language_Slovak)                                                                             \
  DERIVED(App_Language_Custom)                                                                             \
  DERIVED(APP_Warnning)                                                                                    \
  DERIVED(APP_Btn_Close)                                                                                   \
  DERIVED(APP_Btn_OK)                                                                                      \
  DERIVED(APP_Btn_Save)                                                                                    \
  DERIVED(APP_Btn_Add)                                                                                     \
  DERIVED(APP_Btn_Remove)                                                                                  \
  DERIVED(APP_Btn_Cancel)                                                                                  \
  DERIVED(APP_Btn_Delete)                                                                                  \
  DERIVED(APP_Btn_Export)                                                                                  \
  DERIVED(APP_Btn_Clear)                                                                                   \
  DERIVED(APP_Btn_SelectAll)                                                                               \
  DERIVED(APP_Btn_Edit)                                                                                    \
  DERIVED(APP_Btn_Query)                                                                                   \
  DERIVED(APP_Btn_Print)                                                                                   \
  DERIVED(APP_Btn_Stop)                                                                                    \
  DERIVED(APP_Btn_New)                                                                                     \
  DERIVED(APP_Btn_Find)                                                                                    \
  DERIVED(APP_Btn_Filter)                                                                                  \
  DERIVED(APP_Btn_First)                                                                                   \
  DERIVED(APP_Btn_Prior)                                                                                   \
  DERIVED(APP_Btn_Next)                                                                                    \
  DERIVED(APP_Btn_Last)                                                                                    \
  DERIVED(APP_Btn_ClearFilter)                                                                             \
  DERIVED(APP_Btn_Login)                                                                                   \
  DERIVED(APP_Btn_Refresh)                                                                                 \
  DERIVED(APP_Label_Language)                                                                              \
  DERIVED(APP_Label_Tip)                                                                                   \
  DERIVED(App_Label_Progress)                                                                              \
  DERIVED(APP_Menu_About)                                                                                  \
  DERIVED(App_Menu_File)                                                                                   \
  DERIVED(App_Menu_Option)                                                                                 \
  DERIVED(APP_Label_Unknown)                                                                               \
  TEXT(APP_Language_SimpleChinese, "Chinese (Simplified)")                                                 \
  TEXT(APP_Language_TraditionalChinese, "Chinese (Traditional)")                                           \
  TEXT(APP_AppIsRun, "This application already running")                                                   \
  TEXT(APP_ThousandSeparator, ",")                                                                         \
  TEXT(APP_DecimalSeparator, ".")                                                                          \
  TEXT(APP_TimeSeparator, ":")                                                                             \
  TEXT(APP_DateSeparator, "-")                                                                             \
  TEXT(APP_DateFormat, "mm-dd-yyyy")                                                                       \
  TEXT(APP_TimeFormat, "HH:mm:ss")                                                                         \
  TEXT(APP_TimeAmStr, "AM")                                                                                \
  TEXT(APP_TimePMStr, "PM")                                                                                \
  TEXT(APP_ShortTimeStr, "HH:mm")                                                                          \
  TEXT(APP_LongDateFormat, "mm-dd-yyyy")                                                                   \
  TEXT(APP_WeekName1, "Mon")                                                                               \
  TEXT(APP_WeekName2, "Tue")                                                                               \
  TEXT(APP_WeekName3, "Wed")                                                                               \
  TEXT(APP_WeekName4, "Thu")                                                                               \
  TEXT(APP_WeekName5, "Fri")                                                                               \
  TEXT(APP_WeekName6, "Sat")                                                                               \
  TEXT(APP_WeekName7, "Sun")                                                                               \
  TEXT(APP_LongWeekName1, "Monday")                                                                        \
  TEXT(APP_LongWeekName2, "Tuesday")                                                                       \
  TEXT(APP_LongWeekName3, "Wednesday")                                                                     \
  TEXT(APP_LongWeekName4, "Thursday")                                                                      \
  TEXT(APP_LongWeekName5, "Friday")                                                                        \
  TEXT(APP_LongWeekName6, "Saturday")                                                                      \
  TEXT(APP_LongWeekName7, "Sunday")                                                                        \
  TEXT(APP_ErrorTitle, "Error")                                                                            \
  TEXT(APP_ConfirmTitle, "Confirm")                                                                        \
  TEXT(APP_QueryExit, "Do you want exit?")                                                                 \
  TEXT(APP_Btn_UnSelectAll, "Unselect All")                                                                \
  TEXT(APP_ConfirmDataModifyExit, "The data modified,Do you want cancel?")                                 \
  TEXT(APP_ConfirmRecordDelete, "Do you want delete this record?")                                         \
  TEXT(APP_InvalidBooleanValue, "Invalid boolean value")                                                   \
  TEXT(APP_InvalidDateTimeValue, "Invalide datetime value")                                                \
  TEXT(APP_InvalidDateValue, "Invalide date value")                                                        \
  TEXT(APP_InvalidTimeValue, "Invalide time value")                                                        \
  TEXT(APP_InvalidFloatValue, "Invalide float value")                                                      \
  TEXT(APP_InvalidIntValue, "Invalide int value")                                                          \
  TEXT(APP_Menu_Language, "&Language")                                                                     \
  TEXT(APP_Menu_Help, "&Help")                                                                             \
  TEXT(App_Menu_File_New, "&New")                                                                          \
  TEXT(App_Menu_File_Open, "&Open")                                                                        \
  TEXT(App_Menu_File_Close, "&Close")                                                                      \
  TEXT(App_Menu_File_Exit, "E&xit")                                                                        \
  TEXT(App_Menu_File_Save, "&Save")                                                                        \
  TEXT(App_Menu_File_SaveAs, "S&ave As ...")                                                               \
  TEXT(APP_Menu_View, "&View")                                                                             \
  TEXT(APP_Tip_UDPPortUsed, "The UDP port is used by other application,this program cann't work normally") \
  TEXT(APP_Hint_CloseWindow, "Close window")                                                               \
  TEXT(APP_Hint_MinWindow, "Minimize")                                                                     \
  TEXT(APP_Hint_MaxWindow, "Maximize")                                                                     \
  TEXT(APP_Hint_RestoreWindow, "Restore window size")

namespace kvz {

// The key of every named text, for typed access: LangText(langkey::DM_Btn_Start).
namespace langkey {
#define KVZ_LANG_KEY_CONSTANT(key, ...) inline constexpr std::string_view key = #key;
KVZ_DB_TEXTS(KVZ_LANG_KEY_CONSTANT, KVZ_LANG_KEY_CONSTANT)
KVZ_APP_TEXTS(KVZ_LANG_KEY_CONSTANT, KVZ_LANG_KEY_CONSTANT)
KVZ_DM_TEXTS(KVZ_LANG_KEY_CONSTANT, KVZ_LANG_KEY_CONSTANT)
#undef KVZ_LANG_KEY_CONSTANT
}  // namespace langkey

// The APP_* texts in their declared order.
const std::vector<TLangTextDef>& AppTextDefs();

struct TLanguageItem {
  std::string Code;          // three letters, also the extension of the language file
  std::string_view NameKey;  // the APP_Language_* text that names the language
  std::string DisplayName;
};

// The twelve languages in menu order, with their default display names; the position is the index.
std::vector<TLanguageItem> DefaultLanguageCatalogue();

// <folder>/<base name>.<code>
std::filesystem::path LangFilePath(const std::filesystem::path& folder, std::string_view baseName,
                                   std::string_view code);

// The catalogue code for a POSIX locale name such as "de_DE.UTF-8"; empty when the catalogue has no
// language for it.
std::string LangCodeFromLocale(std::string_view locale);
// The catalogue code for the user's locale (LC_ALL, then LC_MESSAGES, then LANG).
std::string OsLangCode();

// Holds the catalogue, the current language, the loaded key list, the texts and the format settings.
// Every member may be called from any thread; a language switch is seen whole or not at all.
class TLanguageManager {
 public:
  // The families of named texts, read in this order.
  enum class TFamily { DB, App, DM };

  TLanguageManager();

  // The start-up sequence, given the executable's folder and base name ("kv-zerevur"): the settings file's
  // CodePage is put into force; the current language is the catalogue entry of `osLangCode` (ENU when
  // none), or the settings file's Language when that is a catalogue code (any letter case); its language
  // file is loaded; the DB_*, APP_* and DM_* texts are read; the application title is taken; the format
  // settings are applied.
  // The language files lie in `langFolder`, or beside the settings file in `folder` when it is empty.
  void Start(const std::filesystem::path& folder, std::string_view baseName, std::string_view osLangCode,
             const std::filesystem::path& langFolder = {});

  // Switches to the language `code`: loads its file when there is one (otherwise the previous key list
  // stays), reads the texts again without resetting them (a key the file lacks keeps its text), applies the
  // format settings and rewrites the settings file's Language. Returns an error text when the code is not
  // in the catalogue (nothing changes) or when the settings file cannot be written (the switch stands).
  std::optional<std::string> ChangeLanguage(std::string_view code);

  // When the file exists, its lines replace the loaded key list and true is returned; otherwise nothing
  // changes.
  bool LoadLangFile(const std::filesystem::path& path);
  // When the loaded key list holds `key`, `text` takes its value; otherwise `text` keeps what it holds.
  void ReadLangText(std::string_view key, std::string& text) const;
  void ReadDBTexts();
  // Also refreshes the catalogue's display names.
  void ReadAppTexts();
  void ReadDMTexts();
  void ApplyFormatSettings();

  std::string GetCurrLangCode() const;
  int CurrLangIndex() const;
  std::vector<TLanguageItem> Catalogue() const;
  // The current text of `key` (any letter case). An unknown key is a programming error and gives the key.
  std::string Text(std::string_view key) const;
  TFormatSettings FormatSettings() const;
  // The App_MainCaption text as it was at start-up.
  std::string ApplicationTitle() const;
  // Whether the language file of `code` exists; a language without one has no menu item.
  bool HasLangFile(std::string_view code) const;

 private:
  // The APP_* family also refreshes the display names.
  void ReadFamily(TFamily family);
  void ReadAllFamilies();
  void RefreshDisplayNames();
  void ApplyFormatLocked();
  // The text of a key of the tables; the private members expect FLock to be held.
  const std::string& CurrentText(std::string_view key) const;

  mutable std::mutex FLock;
  std::filesystem::path FFolder;
  std::filesystem::path FLangFolder;
  std::string FBaseName;
  std::vector<TLanguageItem> FCatalogue;
  size_t FCurrent = 0;
  TKeyValueFile FKeyList;
  std::vector<std::string> FTexts;  // in the order of the DB_*, APP_* and DM_* families
  TFormatSettings FFormat;
  std::string FTitle;
};

// The program's one language manager.
TLanguageManager& AppLanguage();
// The start-up sequence for the program's manager, with the user's locale.
void StartLanguage(const std::filesystem::path& folder, std::string_view baseName,
                   const std::filesystem::path& langFolder = {});
// The code of the current language.
std::string GetCurrLangCode();
// The current text of `key`; see TLanguageManager::Text.
std::string LangText(std::string_view key);

}  // namespace kvz
