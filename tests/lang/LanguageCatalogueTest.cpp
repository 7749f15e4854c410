/*
 * Tests the fixed language catalogue, the three text families (DB, App, DM) and their default
 * texts, default texts derived from key names, and case-blind lookup. It also tests how a POSIX
 * locale and the LC_ALL, LC_MESSAGES and LANG variables map to a language code.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/MyUtilityUnit.h"
#include "lang/AppLanguageUnit.h"

namespace kvz {
namespace {

// Catalogue indices are used elsewhere (DEU is 3, FRA is 5, ITA is 6, CUS is 11), so the order
// must not change.
TEST(LanguageCatalogueTest, TwelveLanguagesInMenuOrder) {
  const std::vector<TLanguageItem> catalogue = DefaultLanguageCatalogue();
  const struct {
    const char* code;
    const char* name;
  } expected[] = {
      {"ENU", "English"},
      {"CHS", "Chinese (Simplified)"},
      {"CHT", "Chinese (Traditional)"},
      {"DEU", "German"},
      {"ESP", "Spanish"},
      {"FRA", "French"},
      {"ITA", "Italian"},
      {"PTG", "Portuguese"},
      {"RUS", "Russian"},
      {"TRK", "Turkish"},
      {"SKY", "Slovak"},
      {"CUS", "Custom"},
  };
  ASSERT_EQ(catalogue.size(), std::size(expected));
  for (size_t i = 0; i < catalogue.size(); ++i) {
    EXPECT_EQ(catalogue[i].Code, expected[i].code) << i;
    EXPECT_EQ(catalogue[i].DisplayName, expected[i].name) << i;
  }
  EXPECT_EQ(catalogue[11].NameKey, "App_Language_Custom");
}

// Every key needs a non-empty default. Keys are collected across all three families, so even keys
// in different families must not clash.
TEST(LanguageCatalogueTest, FamiliesHoldEveryKeyOnceWhateverTheLetterCase) {
  // Every key has a text to show before any language file is read.
  for (const auto* family : {&DBTextDefs(), &AppTextDefs(), &DMTextDefs()})
    for (const TLangTextDef& def : *family) EXPECT_FALSE(def.Default.empty()) << def.Key;
  // Language files match keys without regard to case, so two keys differing only in case would clash.
  std::set<std::string> keys;
  // insert returns false for a key whose upper-case form is already present.
  for (const auto* family : {&DBTextDefs(), &AppTextDefs(), &DMTextDefs()})
    for (const TLangTextDef& def : *family) EXPECT_TRUE(keys.insert(UpperCase(def.Key)).second) << def.Key;
}

// The leading prefix and the kind segment (Btn, Menu, LABEL) are dropped, and words split at
// capitals. A run of capitals stays one word, as in "OK", "IP" and "Device RT", and "NodeID"
// becomes "Node ID".
TEST(LanguageCatalogueTest, DefaultsDerivedFromTheKeyName) {
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"APP_Btn_SelectAll", "Select All"},
      {"App_Menu_File", "File"},
      {"APP_Btn_OK", "OK"},          // capitals in a row stay together
      {"APP_Warnning", "Warnning"},  // no kind after the prefix
      {"App_Label_Progress", "Progress"},
      {"APP_Btn_ClearFilter", "Clear Filter"},
      {"DM_LABEL_NodeID", "Node ID"},
      {"DM_Btn_CheckOnline", "Check Online"},
      {"DM_LABEL_IntercomListDownload", "Intercom List Download"},
      {"DM_LABEL_DeviceRT", "Device RT"},
      {"DM_LABEL_IP", "IP"},
      {"DM_Btn_UpgradeFirmware", "Upgrade Firmware"},
  };
  TLanguageManager manager;
  for (const auto& c : cases) {
    EXPECT_EQ(DerivedDefaultText(c.key), c.text) << c.key;
    // The manager returns the same derived text for keys without a listed default.
    EXPECT_EQ(manager.Text(c.key), c.text) << c.key;
  }
  // With no kind segment, only "X" is dropped, and the remaining "_" becomes a blank.
  EXPECT_EQ(DerivedDefaultText("X_Some_Thing"), "Some Thing");  // "_" is read as a blank
}

TEST(LanguageCatalogueTest, ListedDefaultsAndLookup) {
  TLanguageManager manager;
  EXPECT_EQ(manager.Text(langkey::App_MainCaption), "KV-Zerevur");
  EXPECT_EQ(manager.Text(langkey::APP_Language_SimpleChinese), "Chinese (Simplified)");
  EXPECT_EQ(manager.Text(langkey::DM_LABEL_DSIMCount), "DS && IM Count");
  EXPECT_EQ(manager.Text(langkey::DB_FieldEmptyError), "Field [%s] can't empty");
  EXPECT_EQ(manager.Text(langkey::DM_ERR_Upgrade_ReqFail), "Request Refuse,Code:%d!");
  // Lookup ignores case, so "dm_btn_start" finds DM_Btn_Start.
  EXPECT_EQ(manager.Text("dm_btn_start"), "Start");
  // An unknown key is a programming error that shows itself on screen.
  EXPECT_EQ(manager.Text("DM_Btn_NoSuchButton"), "DM_Btn_NoSuchButton");
  EXPECT_EQ(manager.GetCurrLangCode(), "ENU");
}

// The language part before "_" picks the code. For zh, the regions TW, HK and MO give CHT and
// anything else gives CHS. C and POSIX give ENU, and languages outside the catalogue give an empty
// code.
TEST(LanguageCatalogueTest, LocaleToLanguageCode) {
  const struct {
    const char* locale;
    const char* code;
  } cases[] = {
      {"de_DE.UTF-8", "DEU"},
      {"de_AT", "DEU"},
      {"en_US.UTF-8", "ENU"},
      {"en_GB", "ENU"},
      {"C", "ENU"},
      {"C.UTF-8", "ENU"},
      {"POSIX", "ENU"},
      {"zh_CN.GB18030", "CHS"},
      {"zh_SG", "CHS"},
      {"zh", "CHS"},
      {"zh_TW.UTF-8", "CHT"},
      {"zh_HK", "CHT"},
      {"zh_MO.UTF-8", "CHT"},
      {"pt_BR.UTF-8", "PTG"},
      {"pt_PT", "PTG"},
      {"es_MX", "ESP"},
      {"fr_CA.UTF-8", "FRA"},
      {"it_IT", "ITA"},
      {"ru_RU.KOI8-R", "RUS"},
      {"tr_TR", "TRK"},
      {"sk_SK.UTF-8", "SKY"},
      {"nl_NL.UTF-8", ""},
      {"", ""},
      {"sv", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LangCodeFromLocale(c.locale), c.code) << c.locale;
}

// LC_ALL counts only when it is not empty, then LC_MESSAGES, then LANG. With none of them set, the
// result is ENU.
TEST(LanguageCatalogueTest, UserLocaleFollowsThePosixOrder) {
  setenv("LC_ALL", "", 1);
  setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(OsLangCode(), "FRA");
  setenv("LC_ALL", "sk_SK", 1);
  EXPECT_EQ(OsLangCode(), "SKY");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  EXPECT_EQ(OsLangCode(), "DEU");
  unsetenv("LANG");
  EXPECT_EQ(OsLangCode(), "ENU");
}

}  // namespace
}  // namespace kvz
