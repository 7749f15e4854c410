/*
 * Tests TLanguageManager in a temporary folder holding "kv-zerevur.<CODE>" language files and a
 * "kv-zerevur.ini" settings file. Start takes the language from the settings file if its code is
 * in the catalogue, otherwise from the user's code, and falls back to ENU. It then reads that
 * language's file over the default texts. ChangeLanguage returns nullopt on success and an error
 * string otherwise; it rewrites only the Language line of the settings file. The code page is
 * process-wide state, so the fixture resets it after every test.
 */
#include "lang/AppLanguageUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/CodePage.h"
#include "lang/AppSettings.h"
#include "support/TempFolder.h"

namespace kvz {
namespace {

// Base name shared by every language file and by the settings file.
constexpr const char* kBase = "kv-zerevur";

class AppLanguageTest : public TempFolderTest {
 protected:
  // GBK set by one test would otherwise decode the language files of every later test.
  void TearDown() override {
    SetCodePage(kDefaultCodePage);
    TempFolderTest::TearDown();
  }
  void WriteLangFile(std::string_view code, std::string_view bytes) {
    WriteFile(std::string(kBase) + "." + std::string(code), bytes);
  }
  void WriteSettings(std::string_view bytes) { WriteFile(std::string(kBase) + ".ini", bytes); }
  std::string Settings() { return ReadFile(std::string(kBase) + ".ini"); }
  void Start(std::string_view osCode = "ENU") { FManager.Start(FFolder, kBase, osCode); }

  // A fresh manager per test, so no language chosen earlier carries over.
  TLanguageManager FManager;
};

// The user code "deu" is upper-cased to DEU. An empty user code falls back to ENU.
TEST_F(AppLanguageTest, StartChoosesTheUserLanguageThenTheSettingsFile) {
  WriteLangFile("DEU", "DM_Btn_Start=Starten\n");
  Start("deu");
  EXPECT_EQ(FManager.GetCurrLangCode(), "DEU");
  EXPECT_EQ(FManager.Text(langkey::DM_Btn_Start), "Starten");

  TLanguageManager unknownUserLanguage;
  unknownUserLanguage.Start(FFolder, kBase, "");
  EXPECT_EQ(unknownUserLanguage.GetCurrLangCode(), "ENU");

  // The settings file wins; an unknown code there (here with a trailing blank) is ignored.
  WriteSettings("Language=FRA\n");
  TLanguageManager fromSettings;
  fromSettings.Start(FFolder, kBase, "DEU");
  EXPECT_EQ(fromSettings.GetCurrLangCode(), "FRA");
  EXPECT_EQ(fromSettings.Text(langkey::DM_Btn_Start), "Start");  // no French file: defaults
  // "FRA " with a trailing blank is not a catalogue code. It is ignored, and the user code DEU
  // applies.
  WriteSettings("Language=FRA \n");
  TLanguageManager ignored;
  ignored.Start(FFolder, kBase, "DEU");
  EXPECT_EQ(ignored.GetCurrLangCode(), "DEU");
}

// Keys match without regard to letter case. An empty value sets an empty text. "DM_Btn_Close " is
// a different key because of its blank. The last line is read without a line break.
// APP_Language_German renames catalogue entry 3.
TEST_F(AppLanguageTest, LanguageFileLinesOverrideTheirTexts) {
  WriteLangFile("DEU",
                "APP_Language_German=Deutsch\r\n"
                "DM_Btn_Start=\r\n"
                "dm_btn_stop=Anhalten\r\n"
                "DM_Btn_Close =Schliessen\r\n"
                "App_MainCaption=Sprechanlage\r\n"
                "DB_Yes=Ja");
  WriteSettings("Language=DEU\r\n");
  Start();
  EXPECT_EQ(FManager.Catalogue()[3].DisplayName, "Deutsch");  // renames the German menu item
  EXPECT_EQ(FManager.Text(langkey::DM_Btn_Start), "");
  EXPECT_EQ(FManager.Text(langkey::DM_Btn_Stop), "Anhalten");
  EXPECT_EQ(FManager.Text(langkey::DM_Btn_Close), "Close");  // the key ends in a blank: not ours
  EXPECT_EQ(FManager.Text(langkey::DB_Yes), "Ja");
  EXPECT_EQ(FManager.ApplicationTitle(), "Sprechanlage");
}

// A UTF-8 file with a BOM, chosen by the lowercase code "cus". CUS is the last catalogue entry, at
// index 11.
TEST_F(AppLanguageTest, CustomLanguageChosenInSmallLetters) {
  WriteLangFile("CUS",
                "\xEF\xBB\xBF"
                "DM_Btn_Check=Prüfen\n");
  WriteSettings("Language=cus\n");
  Start();
  EXPECT_EQ(FManager.GetCurrLangCode(), "CUS");
  EXPECT_EQ(FManager.CurrLangIndex(), 11);
  EXPECT_EQ(FManager.Text(langkey::DM_Btn_Check), "Prüfen");
}

// Switching loads a file only over the current texts. The ENU file lacks DM_Btn_Stop, so the
// French text stays.
TEST_F(AppLanguageTest, SwitchKeepsTextsTheNewFileLacks) {
  WriteLangFile("FRA",
                "\xEF\xBB\xBF"
                "DM_Btn_Start=Démarrer\nDM_Btn_Stop=Arrêter\nAPP_Language_French=Français\n");
  WriteLangFile("ENU", "DM_Btn_Start=Go\n");
  Start();
  ASSERT_FALSE(FManager.ChangeLanguage("FRA"));
  ASSERT_FALSE(FManager.ChangeLanguage("ENU"));
  EXPECT_EQ(FManager.Text(langkey::DM_Btn_Start), "Go");
  EXPECT_EQ(FManager.Text(langkey::DM_Btn_Stop), "Arrêter");
  EXPECT_EQ(FManager.Catalogue()[5].DisplayName, "Français");

  // A language without a file keeps the previous key list; its texts stay as they are.
  ASSERT_FALSE(FManager.ChangeLanguage("ITA"));
  EXPECT_EQ(FManager.GetCurrLangCode(), "ITA");
  EXPECT_EQ(FManager.Text(langkey::DM_Btn_Start), "Go");
  EXPECT_FALSE(FManager.HasLangFile("ITA"));
  EXPECT_TRUE(FManager.HasLangFile("fra"));

  // A code outside the catalogue returns an error and leaves the language as it was.
  EXPECT_TRUE(FManager.ChangeLanguage("XYZ"));  // not in the catalogue: nothing changes
  EXPECT_EQ(FManager.GetCurrLangCode(), "ITA");
}

TEST_F(AppLanguageTest, SingleSteps) {
  // Before Start there is no folder, so this returns an error and the language stays ENU.
  EXPECT_TRUE(FManager.ChangeLanguage("DEU"));  // before start: no folder, so no file is touched
  EXPECT_EQ(FManager.GetCurrLangCode(), "ENU");

  WriteLangFile("ITA",
                "APP_Language_Italian=Italiano\nDB_No=No!\nDM_Btn_Add=Aggiungi\nAPP_DateFormat=yyyy\n");
  ASSERT_TRUE(FManager.LoadLangFile(FFolder / "kv-zerevur.ITA"));
  // A failed load returns false and keeps the Italian list loaded just before.
  EXPECT_FALSE(FManager.LoadLangFile(FFolder / "kv-zerevur.ESP"));  // the Italian list stays

  std::string text = "kept";
  // The lookup ignores letter case. A key missing from the file leaves the caller's string
  // unchanged.
  FManager.ReadLangText("DM_BTN_ADD", text);
  EXPECT_EQ(text, "Aggiungi");
  FManager.ReadLangText("DM_Btn_Edit", text);
  EXPECT_EQ(text, "Aggiungi");

  // Each family reads only its own keys.
  FManager.ReadDBTexts();
  EXPECT_EQ(FManager.Text(langkey::DB_No), "No!");
  EXPECT_EQ(FManager.Text(langkey::DM_Btn_Add), "Add");
  EXPECT_EQ(FManager.Catalogue()[6].DisplayName, "Italian");
  FManager.ReadAppTexts();
  EXPECT_EQ(FManager.Catalogue()[6].DisplayName, "Italiano");
  EXPECT_EQ(FManager.FormatSettings().ShortDateFormat, "mm-dd-yyyy");
  FManager.ApplyFormatSettings();
  EXPECT_EQ(FManager.FormatSettings().ShortDateFormat, "yyyy");
  FManager.ReadDMTexts();
  EXPECT_EQ(FManager.Text(langkey::DM_Btn_Add), "Aggiungi");
}

// Rewriting keeps the other lines byte for byte, including the undefined byte 0x81 and CRLF
// endings. It also keeps the existing key's letter case ("language").
TEST_F(AppLanguageTest, SwitchRewritesTheSettingsFileKeepingOtherLines) {
  WriteSettings("CodePage=CP1252\r\nWindow=\x81max\r\nlanguage=DEU\r\n");
  Start();
  ASSERT_FALSE(FManager.ChangeLanguage("rus"));
  EXPECT_EQ(Settings(), "CodePage=CP1252\r\nWindow=\x81max\r\nlanguage=RUS\r\n");

  std::filesystem::remove(FFolder / (std::string(kBase) + ".ini"));
  ASSERT_FALSE(FManager.ChangeLanguage("TRK"));
  // Without a settings file, a new one holding only the Language line is written.
  EXPECT_EQ(Settings(), "Language=TRK\n");

  // A settings file that cannot be replaced: the switch stands and the error names the file.
  std::filesystem::remove(FFolder / (std::string(kBase) + ".ini"));
  // A directory at the settings path makes the write fail. The error names the file, but the
  // language still switches.
  std::filesystem::create_directory(FFolder / (std::string(kBase) + ".ini"));
  std::optional<std::string> error = FManager.ChangeLanguage("SKY");
  ASSERT_TRUE(error);
  EXPECT_NE(error->find(std::string(kBase) + ".ini"), std::string::npos) << *error;
  EXPECT_EQ(FManager.GetCurrLangCode(), "SKY");
}

// The CodePage line picks the code page used for language files without a BOM, and their texts
// come back as UTF-8.
TEST_F(AppLanguageTest, CodePageSettingReadsLanguageFilesWithoutByteOrderMark) {
  WriteSettings("CodePage=GBK\nLanguage=CHS\n");
  WriteLangFile("CHS", "DM_Btn_Start=\xBF\xAA\xCA\xBC\n");  // 开始 in GBK
  Start();
  EXPECT_EQ(GetCodePage(), "GBK");
  EXPECT_EQ(FManager.Text(langkey::DM_Btn_Start), "\xE5\xBC\x80\xE5\xA7\x8B");

  // GBK is set first so that falling back to the default code page on an unknown name is visible.
  SetCodePage("GBK");
  WriteSettings("CodePage=NO-SUCH-PAGE\n");
  TLanguageManager unknownPage;
  unknownPage.Start(FFolder, kBase, "ENU");
  EXPECT_EQ(GetCodePage(), kDefaultCodePage);
}

// Two threads read a text while the main thread switches 200 times. Each read must be one
// language's whole value, never a mix or an empty string.
TEST_F(AppLanguageTest, ReadersOnOtherThreadsSeeOneLanguageOrTheOther) {
  WriteLangFile("DEU", "DM_Btn_Start=Starten\nDM_Btn_Stop=Anhalten\n");
  WriteLangFile("FRA", "DM_Btn_Start=Demarrer\nDM_Btn_Stop=Arreter\n");
  Start();
  // DEU is loaded before the readers start, so they never see the English default "Start".
  ASSERT_FALSE(FManager.ChangeLanguage("DEU"));
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 2; ++i)
    readers.emplace_back([&] {
      while (!done) {
        std::string text = FManager.Text(langkey::DM_Btn_Start);
        if (text != "Starten" && text != "Demarrer") ++wrong;
      }
    });
  for (int i = 0; i < 200; ++i) ASSERT_FALSE(FManager.ChangeLanguage(i % 2 ? "DEU" : "FRA"));
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace kvz
