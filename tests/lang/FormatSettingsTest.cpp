#include "lang/FormatSettings.h"

#include <gtest/gtest.h>

#include <map>

#include "lang/AppLanguageUnit.h"
#include "support/TempFolder.h"

namespace kvz {
namespace {

const TDateTime kAfternoon{2026, 12, 10, 14, 5, 9, 7};  // a Thursday
const TDateTime kMidnight{2026, 12, 10};

TEST(FormatSettingsTest, DefaultsShowMonthFirstAndDropMidnight) {
  const TFormatSettings settings;
  EXPECT_EQ(FormatDateTime(kAfternoon, settings), "12-10-2026 14:05:09");
  EXPECT_EQ(FormatDateTime(kMidnight, settings), "12-10-2026");
  EXPECT_EQ(FormatDate(kAfternoon, settings), "12-10-2026");
  EXPECT_EQ(FormatDateTime({2026, 12, 10, 0, 0, 0, 1}, settings), "12-10-2026 00:00:00");
}

TEST(FormatSettingsTest, PatternElements) {
  TFormatSettings settings;
  settings.DateSeparator = ".";
  settings.TimeSeparator = "h";
  const struct {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"dd.mm.yyyy", "10.12.2026"},
      {"HH:mm:ss", "14h05h09"},  // "mm" after an hour is minutes; ":" is the time separator
      {"hh mm", "14 05"},        // other characters between do not matter
      {"HH dd mm", "14 10 12"},  // after the day it is the month again
      {"mm-dd-yyyy HH:mm", "12-10-2026 14h05"},
      {"yyyy/m/d", "2026.12.10"},  // "/" is the date separator
      {"yy", "26"},
      {"h:nn ampm", "2h05 PM"},
      {"ddd dddd mmm mmmm", "Thu Thursday Dec December"},
      {"'mm' \"dd\" zzz", "mm dd 007"},  // quoted text stands as written
      {"at HH", "at 14"},                // letters that are no element stand as written
      {"'unclosed", "unclosed"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTimePattern(c.pattern, kAfternoon, settings), c.text) << c.pattern;
  EXPECT_EQ(FormatDateTimePattern("hh ampm", {2026, 1, 1, 0, 30}, settings), "12 AM");
}

TEST(FormatSettingsTest, TakenFromTheLanguageTexts) {
  std::map<std::string_view, std::string> texts;
  for (const TLangTextDef& def : AppTextDefs()) texts[def.Key] = def.Default;
  texts[langkey::APP_DateFormat] = "dd.mm.yyyy";
  texts[langkey::APP_DateSeparator] = ".";
  texts[langkey::APP_DecimalSeparator] = ",x";         // the first character counts
  texts[langkey::APP_ThousandSeparator] = "\xC2\xA0";  // a no-break space: one character, two bytes
  texts[langkey::APP_TimeSeparator] = "";              // empty: the separator stays
  texts[langkey::APP_WeekName7] = "So";
  texts[langkey::APP_LongWeekName1] = "Montag";
  TFormatSettings settings;
  settings.TimeSeparator = ";";
  ApplyFormatTexts(settings, [&](std::string_view key) { return texts.at(key); });
  EXPECT_EQ(FormatDateTime(kMidnight, settings), "10.12.2026");
  EXPECT_EQ(settings.DecimalSeparator, ",");
  EXPECT_EQ(settings.ThousandSeparator, "\xC2\xA0");
  EXPECT_EQ(settings.TimeSeparator, ";");
  EXPECT_EQ(settings.ShortDayNames[0], "So");
  EXPECT_EQ(settings.LongDayNames[1], "Montag");
  EXPECT_EQ(settings.ShortDayNames[1], "Mon");
}

class FormatSettingsFileTest : public TempFolderTest {};

TEST_F(FormatSettingsFileTest, LanguageFileSetsTheDateFormat) {
  ASSERT_FALSE(
      WriteFileAtomic(FFolder / "kv-zerevur.DEU", "APP_DateFormat=dd.mm.yyyy\nAPP_DateSeparator=.\n"));
  TLanguageManager manager;
  manager.Start(FFolder, "kv-zerevur", "DEU");
  EXPECT_EQ(FormatDateTime(kMidnight, manager.FormatSettings()), "10.12.2026");
  EXPECT_EQ(manager.FormatSettings().DateSeparator, ".");
}

}  // namespace
}  // namespace kvz
