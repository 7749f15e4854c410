/*
 * Tests the byte, number, text, address, date and identifier helpers. Hex text is written in upper
 * case, read in either case, and refused when its length is odd or it holds a non-hex digit.
 * Integers become big-endian bytes truncated to the requested length, and tick differences wrap
 * modulo 2^32. The IPv4 parser accepts the classic one- to four-part forms with octal and hex
 * parts, and IsIPv4Text must agree with ParseIPv4. Dates are parsed strictly, and new object
 * identifiers are 32 upper-case hex digits that do not repeat across a thousand draws.
 */
#include "common/MyUtilityUnit.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "common/ObjectID.h"

namespace kvz {
namespace {

TEST(HexText, RoundTripAndRefusals) {
  EXPECT_EQ(BytesToHex(std::string("\x00\x0A\xFF\x5c", 4)), "000AFF5C");
  EXPECT_EQ(BytesToHex(""), "");
  EXPECT_EQ(HexToBytes("000aff5C"), std::string("\x00\x0A\xFF\x5c", 4));
  EXPECT_EQ(HexToBytes(""), std::string());
  // Three digits cannot make whole bytes.
  EXPECT_FALSE(HexToBytes("ABC"));  // odd length
  EXPECT_FALSE(HexToBytes("0G"));
}

TEST(BigEndian, IntegerToBytesAndBack) {
  EXPECT_EQ(IntToBytes(0x1234, 2), "\x12\x34");
  EXPECT_EQ(IntToBytes(0x1234, 4), std::string("\x00\x00\x12\x34", 4));
  // 0x123456 written into two bytes keeps 0x3456; the higher byte is dropped.
  EXPECT_EQ(IntToBytes(0x123456, 2), "\x34\x56");  // only the low bytes
  EXPECT_EQ(IntToBytes(5, 0), "");
  EXPECT_EQ(BytesToInt("\x12\x34"), 0x1234u);
  // No bytes read as zero.
  EXPECT_EQ(BytesToInt(""), 0u);
  EXPECT_EQ(BytesToInt(IntToBytes(0xFEDCBA9876543210ull, 8)), 0xFEDCBA9876543210ull);
}

TEST(Tick, ElapsedAcrossTheWrap) {
  EXPECT_EQ(TickElapsed(100, 350), 250u);
  // From 0xFFFFFF00 up to the wrap is 0x100 ticks, plus 0x10 after it, which gives 0x110.
  EXPECT_EQ(TickElapsed(0xFFFFFF00u, 0x10u), 0x110u);
  uint32_t start = GetTick();
  // The one-argument form measures from start to the current tick; right after GetTick the result
  // should be far below 1000.
  EXPECT_LT(TickElapsed(start), 1000u);
}

TEST(DecimalText, ZeroPadAndDigits) {
  EXPECT_EQ(ZeroPad(1, 2), "01");
  EXPECT_EQ(ZeroPad(123, 2), "123");  // a longer number is written whole
  EXPECT_EQ(ZeroPad(0, 3), "000");
  // The minus sign counts toward the width: "-05" is three characters.
  EXPECT_EQ(ZeroPad(-5, 3), "-05");
  // INT64_MIN has no positive counterpart in int64_t, so this checks that its digits come out
  // without that overflow.
  EXPECT_EQ(ZeroPad(INT64_MIN, 1), "-9223372036854775808");
  // An empty text counts as all digits.
  EXPECT_TRUE(IsDigits(""));
  EXPECT_TRUE(IsDigits("0123456789"));
  EXPECT_FALSE(IsDigits("12a"));
  EXPECT_FALSE(IsDigits(" 1"));
  // Only the ASCII digits 0 to 9 count.
  EXPECT_FALSE(IsDigits("\xB9"));  // superscript one in CP1252 is no digit
}

TEST(IPv4Text, ClassicParserForms) {
  struct Case {
    const char* text;
    bool valid;
    const char* normal;
  };
  const Case cases[] = {
      {"192.168.1.10", true, "192.168.1.10"},
      {" 192 .168. 1.10 ", true, "192.168.1.10"},  // blanks are removed first
      {"1", true, "0.0.0.1"},
      {"1.2.3", true, "1.2.0.3"},
      {"1.2", true, "1.0.0.2"},
      {"0x7f.1", true, "127.0.0.1"},
      {"010.0.0.1", true, "8.0.0.1"},  // octal part
      {"0xC0A80101", true, "192.168.1.1"},
      {"0.0.0.0", true, "0.0.0.0"},
      {"255.255.255.254", true, "255.255.255.254"},
      {"255.255.255.255", false, ""},
      {"0xFFFFFFFF", false, ""},
      {"256.1.1.1", false, ""},
      {"1.2.3.4.5", false, ""},
      {"1..2", false, ""},
      {"1.", false, ""},
      {"", false, ""},
      {"08.1.1.1", false, ""},  // 8 is no octal digit
      {"a.b.c.d", false, ""},
      {"1.2.65536", false, ""},
      {"4294967296", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsIPv4Text(c.text), c.valid);
    // Whatever the test accepts, the parser reads: callers check with the one and convert with the other.
    if (c.valid) {
      ASSERT_TRUE(ParseIPv4(c.text));
      EXPECT_EQ(IPv4ToText(*ParseIPv4(c.text)), c.normal);
    }
  }
  // The byte form also takes a trailing blank; its four bytes are the dotted parts in order.
  EXPECT_EQ(IPv4TextToBytes("192.168.1.10 "), "\xC0\xA8\x01\x0A");
  EXPECT_EQ(IPv4TextToBytes("192.168.1.10"), "\xC0\xA8\x01\x0A");
  EXPECT_EQ(IPv4BytesToText("\xC0\xA8\x01\x0A"), "192.168.1.10");
  // A single byte fills the first part, and the missing bytes read as zero.
  EXPECT_EQ(IPv4BytesToText("\xC0"), "192.0.0.0");
}

TEST(TextHelpers, BooleanTrimAndCase) {
  EXPECT_TRUE(StrToBool("TRUE"));
  EXPECT_TRUE(StrToBool("true"));
  EXPECT_TRUE(StrToBool("tRuE"));
  // Only the exact word "true", in any letter case, is true; a leading blank or "1" is not.
  EXPECT_FALSE(StrToBool(" true"));
  EXPECT_FALSE(StrToBool("1"));
  EXPECT_FALSE(StrToBool(""));
  EXPECT_EQ(Trim("  a b\r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_TRUE(SameText("Lib", "LIB"));
  EXPECT_FALSE(SameText("Lib", "Libs"));
}

TEST(DateTexts, FormatAndParse) {
  // The fields are year, month, day, hour, minute and second; the three-field form leaves the time
  // at zero.
  TDateTime value{2026, 12, 10, 8, 5, 9};
  EXPECT_EQ(FormatDate_yyyy_MM_dd(value), "2026-12-10");
  EXPECT_EQ(FormatDate_MMddyyyy(value), "12/10/2026");
  EXPECT_EQ(FormatTime_HHmmss(value), "08:05:09");
  EXPECT_EQ(FormatDateTimeISO(value), "2026-12-10 08:05:09");
  EXPECT_EQ(FormatDateTimeISO(TDateTime{2026, 12, 10}), "2026-12-10");  // midnight drops the time

  EXPECT_EQ(ParseDateTimeISO("2026-12-10 08:05:09"), value);
  EXPECT_EQ(ParseDateTimeISO("2026-12-10"), (TDateTime{2026, 12, 10}));
  EXPECT_EQ(ParseDateTimeUS("12/10/2026 08:05:09"), value);
  EXPECT_EQ(ParseDateTimeUS("02/29/2024"), (TDateTime{2024, 2, 29}));
  // Each bad text breaks one rule: February 30, month 13, hour 24, a T separator, a one-digit day,
  // missing seconds, empty text and letters.
  for (const char* bad : {"2026-02-30", "2026-13-01", "2026-12-10 24:00:00", "2026-12-10T08:05:09",
                          "2026-12-1", "2026-12-10 08:05", "", "abcd-ef-gh"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseDateTimeISO(bad));
  }
  // 2023 is no leap year, so February 29 is refused; 2024 was accepted above.
  EXPECT_FALSE(ParseDateTimeUS("02/29/2023"));
  EXPECT_FALSE(ParseDateTimeUS("2026-12-10"));
}

TEST(ObjectIDs, ThirtyTwoUpperCaseHexDigitsAndFresh) {
  std::set<std::string> seen;
  const std::regex form("^[0-9A-F]{32}$");
  for (int i = 0; i < 1000; ++i) {
    std::string id = NewObjectID();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  // A set keeps each identifier once, so 1000 entries mean that no identifier repeated.
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace kvz
