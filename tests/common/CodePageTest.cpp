#include "common/CodePage.h"

#include <gtest/gtest.h>

namespace kvz {
namespace {

// Restores the default code page after a test that changes it.
class CodePageTest : public ::testing::Test {
 protected:
  void TearDown() override { ASSERT_TRUE(SetCodePage(kDefaultCodePage)); }
};

TEST_F(CodePageTest, DefaultIsCp1252AndRoundTrips) {
  EXPECT_EQ(GetCodePage(), "CP1252");
  const std::string utf8 =
      "Stra\xC3\x9F"
      "e \xE2\x82\xAC 5 \xC3\xA9t\xC3\xA9";  // Straße € 5 été
  const std::string bytes = ToCodePage(utf8);
  EXPECT_EQ(bytes,
            "Stra\xDF"
            "e \x80 5 \xE9t\xE9");
  EXPECT_EQ(FromCodePage(bytes), utf8);
  EXPECT_EQ(ToCodePage("plain ascii"), "plain ascii");
}

TEST_F(CodePageTest, UnrepresentableCharacterBecomesOneQuestionMark) {
  // Two CJK characters and one character outside the BMP: one '?' each.
  EXPECT_EQ(ToCodePage("A\xE4\xB8\xAD\xE6\x96\x87"
                       "B\xF0\x9F\x98\x80"
                       "C"),
            "A??B?C");
  // Invalid UTF-8 never passes through unchanged.
  EXPECT_EQ(ToCodePage("x\xFFy"), "x?y");
  // 0x81 is not defined in CP1252.
  EXPECT_EQ(FromCodePage("a\x81"
                         "b"),
            "a?b");
}

TEST_F(CodePageTest, SecondCodePageThroughTheSetting) {
  ASSERT_TRUE(SetCodePage("GBK"));
  EXPECT_EQ(GetCodePage(), "GBK");
  const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87 1";  // 中文 1
  const std::string bytes = ToCodePage(utf8);
  EXPECT_EQ(bytes, "\xD6\xD0\xCE\xC4 1");
  EXPECT_EQ(FromCodePage(bytes), utf8);
  EXPECT_EQ(FromCodePage("ab\xD6"), "ab?");  // a lead byte cut off at the end
}

TEST_F(CodePageTest, UnknownCodePageIsRefusedAndKeepsTheOld) {
  EXPECT_FALSE(SetCodePage("NO-SUCH-CODEPAGE"));
  EXPECT_EQ(GetCodePage(), "CP1252");
}

TEST_F(CodePageTest, ByteOrderMarkSelectsTheDecoding) {
  EXPECT_EQ(DetectEncoding("\xEF\xBB\xBFx"), TTextEncoding::UTF8);
  EXPECT_EQ(DetectEncoding("\xFF\xFEx"), TTextEncoding::UTF16LE);
  EXPECT_EQ(DetectEncoding("\xFE\xFFx"), TTextEncoding::UTF16BE);
  EXPECT_EQ(DetectEncoding("x"), TTextEncoding::CodePage);
  EXPECT_EQ(DetectEncoding(""), TTextEncoding::CodePage);

  EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBFK=\xC3\xA9"), "K=\xC3\xA9");
  EXPECT_EQ(DecodeTextFile(std::string("\xFF\xFEK\0=\0\xE9\0", 8)), "K=\xC3\xA9");
  EXPECT_EQ(DecodeTextFile(std::string("\xFE\xFF\0K\0=\0\xE9", 8)), "K=\xC3\xA9");
  EXPECT_EQ(DecodeTextFile("K=\xE9"), "K=\xC3\xA9");
  EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF"), "");                           // a lone mark is an empty text
  EXPECT_EQ(DecodeTextFile(std::string("\xFF\xFEK\0=", 5)), "K?");         // odd byte at the end
  EXPECT_EQ(DecodeTextFile(std::string("\xFF\xFE\x3D\xD8K\0", 6)), "?K");  // lone surrogate
}

TEST(SplitLines, AllLineEnds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\r\n"), (V{"a"}));
  EXPECT_EQ(SplitLines("a\n\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(SplitLines("\r\r\n"), (V{"", ""}));
  EXPECT_EQ(SplitLines(""), V{});
  EXPECT_EQ(SplitLines("no newline at the end"), (V{"no newline at the end"}));
}

}  // namespace
}  // namespace kvz
