#include "lang/KeyValueFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kvz {
namespace {

using Value = std::optional<std::string>;

TEST(KeyValueFileTest, LineRules) {
  const TKeyValueFile file = TKeyValueFile::FromBytes(
      "DM_Btn_Start=\r\n"       // an empty value is an empty text
      "APP_DateFormat=a=b= \n"  // the first "=" splits; the value is not trimmed
      "dm_btn_stop=Halt\r"      // names ignore letter case
      "DM_Btn_Close =Zu\n"      // a blank before "=" belongs to the name
      "DM_Btn_Stop=Second\n"    // the first line of a name wins
      "just some words\n"       // no "=": defines nothing
      " DM_Btn_Add=Dazu");      // no line break at the end; a leading blank belongs to the name
  const struct {
    const char* name;
    Value expected;
  } cases[] = {
      {"DM_Btn_Start", ""}, {"APP_DateFormat", "a=b= "}, {"DM_BTN_STOP", "Halt"},
      {"DM_Btn_Close", {}}, {"DM_Btn_Close ", "Zu"},     {"just some words", {}},
      {"DM_Btn_Add", {}},   {" dm_btn_add", "Dazu"},     {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(file.Value(c.name), c.expected) << "name \"" << c.name << '"';
}

TEST(KeyValueFileTest, EncodingsByByteOrderMark) {
  // "Titel=Grüße" in each encoding the files may use.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"code page",
       "Titel=Gr\xFC\xDF"
       "e\r\n"},
      {"UTF-8 with BOM",
       "\xEF\xBB\xBFTitel=Gr\xC3\xBC\xC3\x9F"
       "e\r\n"},
      {"UTF-16 LE", std::string("\xFF\xFET\0i\0t\0e\0l\0=\0G\0r\0\xFC\0\xDF\0e\0\r\0\n\0", 28)},
      {"UTF-16 BE", std::string("\xFE\xFF\0T\0i\0t\0e\0l\0=\0G\0r\0\xFC\0\xDF\0e\0\n", 26)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TKeyValueFile::FromBytes(c.bytes).Value("TITEL"),
              "Gr\xC3\xBC\xC3\x9F"
              "e")
        << c.what;
}

TEST(KeyValueFileTest, MalformedInputDefinesNothingOrWhatIsReadable) {
  EXPECT_EQ(TKeyValueFile::FromBytes("").Value("A"), std::nullopt);
  EXPECT_EQ(TKeyValueFile::FromBytes("\xEF\xBB\xBF").Value("A"), std::nullopt);  // a lone BOM
  EXPECT_EQ(TKeyValueFile::FromBytes("\xFF\xFE").Value("A"), std::nullopt);
  // Binary junk: NUL bytes, bytes the code page does not define and stray line breaks.
  const TKeyValueFile junk = TKeyValueFile::FromBytes(std::string("\x00\x81\x8D=\x9D\r\r\n\x00=\x00", 11));
  EXPECT_EQ(junk.Value(std::string("\x00??", 3)), "?");
  EXPECT_EQ(junk.Value(std::string(1, '\0')), std::string(1, '\0'));
  // Invalid UTF-8 after a UTF-8 BOM and an odd trailing byte in UTF-16 become '?'.
  EXPECT_EQ(TKeyValueFile::FromBytes("\xEF\xBB\xBFK=\xC3(").Value("k"), "?(");
  EXPECT_EQ(TKeyValueFile::FromBytes(std::string("\xFF\xFEK\0=\0v\0\x41", 9)).Value("K"), "v?");
}

TEST(KeyValueFileTest, RewriteSetsOneLineAndKeepsTheOthersByteForByte) {
  // 0x81 is not defined in the code page; an unknown line holding it must survive a rewrite.
  TKeyValueFile file = TKeyValueFile::FromBytes("Other=\x81x\r\nlanguage=FRA\r\nno equals\r\nLanguage=DEU");
  file.SetValue("Language", "ESP");
  EXPECT_EQ(file.ToBytes(), "Other=\x81x\r\nlanguage=ESP\r\nno equals\r\nLanguage=DEU\r\n");

  TKeyValueFile empty = TKeyValueFile::FromBytes("");
  empty.SetValue("Language", "ENU\nCodePage=x");  // a value can never add a line
  EXPECT_EQ(empty.ToBytes(), "Language=ENU CodePage=x\n");
  EXPECT_EQ(TKeyValueFile::FromBytes(empty.ToBytes()).Value("CodePage"), std::nullopt);

  // A Unicode file comes back as UTF-8 with a BOM, its other lines unchanged in content.
  TKeyValueFile unicode = TKeyValueFile::FromBytes(std::string("\xFF\xFEX\0=\0\xFC\0\n\0", 10));
  unicode.SetValue("Language", "CHS");
  EXPECT_EQ(unicode.ToBytes(), "\xEF\xBB\xBFX=\xC3\xBC\nLanguage=CHS\n");
}

}  // namespace
}  // namespace kvz
