// The shipped language files against the key catalogue: a missing key would show English in the middle of a
// translated window, an unknown one is a typo that translates nothing, and a lost or reordered placeholder
// would put a device name where a number belongs.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/MyUtilityUnit.h"
#include "lang/AppLanguageUnit.h"
#include "lang/KeyValueFile.h"

namespace kvz {
namespace {

std::map<std::string, const TLangTextDef*> CatalogueByUpperKey() {
  std::map<std::string, const TLangTextDef*> keys;
  for (const auto* family : {&DBTextDefs(), &AppTextDefs(), &DMTextDefs()})
    for (const TLangTextDef& def : *family) keys[UpperCase(def.Key)] = &def;
  return keys;
}

std::vector<std::string> Placeholders(const std::string& text) {
  static const std::regex placeholder(R"(%[-+ #0]*\d*(\.\d+)?[sdiuxXfc]|%\d)");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator();
       ++it)
    found.push_back(it->str());
  return found;
}

// Menu accelerators: single "&"s ("&&" shows one "&").
size_t Accelerators(const std::string& text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (i + 1 < text.size() && text[i + 1] == '&')
      ++i;
    else
      ++count;
  }
  return count;
}

std::filesystem::path LanguageFile(const std::string& code) {
  return std::filesystem::path(KVZ_LANG_DIR) / ("kv-zerevur." + code);
}

TEST(LanguageFilesTest, EveryMenuLanguageShipsAFileWithEveryKeyAndItsPlaceholders) {
  const auto catalogue = CatalogueByUpperKey();
  for (const TLanguageItem& language : DefaultLanguageCatalogue()) {
    if (language.Code == "CUS") continue;  // the user's own file
    SCOPED_TRACE(language.Code);
    std::optional<TKeyValueFile> file = TKeyValueFile::Load(LanguageFile(language.Code));
    ASSERT_TRUE(file) << LanguageFile(language.Code);
    std::set<std::string> seen;
    for (const std::string& name : file->Names()) {
      const std::string key = UpperCase(name);
      EXPECT_TRUE(seen.insert(key).second) << "repeated key " << name;
      auto def = catalogue.find(key);
      if (def == catalogue.end()) {
        ADD_FAILURE() << "unknown key " << name;
        continue;
      }
      const std::string value = *file->Value(name);
      EXPECT_FALSE(value.empty()) << name;
      EXPECT_EQ(Placeholders(value), Placeholders(def->second->Default)) << name << "=" << value;
      EXPECT_EQ(Accelerators(value), Accelerators(def->second->Default)) << name << "=" << value;
    }
    for (const auto& [key, def] : catalogue) EXPECT_TRUE(seen.count(key)) << "missing key " << def->Key;
  }
}

TEST(LanguageFilesTest, TheEnglishFileHoldsTheBuiltInTexts) {
  std::optional<TKeyValueFile> file = TKeyValueFile::Load(LanguageFile("ENU"));
  ASSERT_TRUE(file);
  for (const auto* family : {&DBTextDefs(), &AppTextDefs(), &DMTextDefs()})
    for (const TLangTextDef& def : *family) EXPECT_EQ(file->Value(def.Key), def.Default) << def.Key;
}

}  // namespace
}  // namespace kvz
