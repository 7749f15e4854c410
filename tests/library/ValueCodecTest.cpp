/*
 * Checks EncodeValue and DecodeValue, which convert a display text into device bytes and back
 * according to a data type number. An optional TValueFormat supplies the decimal separator and the
 * date format. Encoding most types returns no bytes for text it cannot read, while the types
 * tested as strict throw EConvertError. Decoding a type without a conversion returns the old
 * display text passed in. Results are compared as hex strings, so failures print readable bytes.
 */
#include <gtest/gtest.h>

#include "common/ConvertError.h"
#include "common/MyUtilityUnit.h"
#include "library/ValueCodec.h"

namespace kvz {
namespace {

struct TEncodeCase {
  int DataType;
  std::string Display;
  std::string Hex;
};

std::string Hex(const TBytes& bytes) {
  return BytesToHex(bytes);
}
// Gives the expected hex of plain text, so the padded-text cases stay readable.
std::string HexOfText(const std::string& text) {
  return BytesToHex(text);
}

TEST(ValueCodec, EncodesDisplayFormsToDeviceBytes) {
  // An empty Hex means no bytes, not an exception. Type 2 keeps the low 8 bits, so 256 gives 00,
  // while type 6 gives nothing for 65536 or -1. Type 12 accepts the whole 64-bit signed range and
  // keeps the low 32 bits. Types 17 and 18 pad or cut the text to 8 and 14 characters. Type 19
  // drops a lone last digit and writes a space for a pair that is not hex. Type 25 pads each octet
  // to three digits.
  const TEncodeCase cases[] = {
      {0, "0", "00"},
      {0, "1", "01"},
      {1, "on", "01"},
      {2, "256", "00"},  // low 8 bits
      {3, "-1", "FF"},
      {5, "-128", "80"},
      {6, "65536", ""},
      {6, "-1", ""},
      {6, "256", "0100"},
      {7, "-2", "FFFE"},
      {7, "40000", ""},
      {8, "21.5", "0C33"},
      {8, "0.5", "0032"},
      {8, "0", "0000"},
      {8, "21.3", "0C28"},    // single precision, hundredths towards zero
      {8, "-1", "879C"},      // two's complement mantissa
      {8, "-20.48", "8001"},  // like 20.48, the single-precision value is a hair smaller
      {9, "31.31.31", "FFDF"},
      {9, "1.2.3", "0883"},
      {9, "1.2", ""},
      {9, "1.x.3", ""},
      {10, "13:45:30", "0D2D1E"},
      {10, "not a time", ""},
      {11, "12/31/2024", "1F0C18"},
      {12, "4294967295", "FFFFFFFF"},
      {12, "-1", "FFFFFFFF"},
      {12, "ten", ""},
      {12, "9223372036854775807", "FFFFFFFF"},  // the whole 64-bit range: its low 32 bits
      {12, "-9223372036854775808", "00000000"},
      {12, "9223372036854775808", ""},
      {6, "0000000000000000000256", "0100"},  // leading zeros do not make a number too long
      {13, "-1", "FFFFFFFF"},
      {15, "2147483648", ""},
      {14, "1.5", "3FC00000"},
      {14, "abc", ""},
      {16, "12/31/2024 13:45:30", "1F0C180D2D1E"},
      {17, "abc", "6162632020202020"},
      {17, "abcdefghij", "6162636465666768"},
      {18, "Lobby", HexOfText("Lobby         ")},
      {19, "0A1", "0A"},
      {19, "0AZZ", "0A20"},
      {19, "0aff", "0AFF"},
      {25, "192.168.1.10", HexOfText("192.168.001.010")},
      {25, "", HexOfText("255.255.255.255")},
      {25, "192.168.1", HexOfText("255.255.255.255")},
      {26, "Gate 1", HexOfText("Gate 1")},
      {20, "5", ""},
      {21, "anything", ""},
      {27, "5", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(EncodeValue(c.DataType, c.Display)), c.Hex)
        << "type " << c.DataType << " \"" << c.Display << "\"";
  }
}

struct TDecodeCase {
  int DataType;
  std::string Hex;
  std::string Display;
};

TEST(ValueCodec, DecodesDeviceBytesToDisplayForms) {
  // Type 6 uses every byte the reply has, so 01 gives 1 and 010000 gives 65536. Type 8 prints two
  // decimals without a leading zero, as in .50. Types 17, 18 and 26 trim spaces, and type 18 also
  // stops at zero bytes. Type 16 gives an empty text for a date or time that does not exist. Type
  // 25 drops the leading zeros of each octet and passes other text through.
  const TDecodeCase cases[] = {
      {0, "02", "0"},
      {0, "01", "1"},
      {0, "", "0"},  // a missing fixed position reads as 0x00
      {2, "FF", "255"},
      {3, "FF", "-1"},  // every byte the encoder writes reads back the same
      {5, "80", "-128"},
      {5, "7F", "127"},
      {6, "FFFF", "65535"},
      {6, "01", "1"},          // a shorter reply: the bytes it has
      {6, "010000", "65536"},  // a longer reply: a larger number
      {7, "FFFE", "-2"},
      {7, "8000", "-32768"},
      {8, "0032", ".50"},
      {8, "0C33", "21.50"},
      {8, "0C28", "21.28"},
      {8, "07FF", "20.47"},
      {8, "0000", ".00"},
      {8, "879C", "-1.00"},
      {8, "8000", "-20.48"},
      {9, "FFDF", "31.31.31"},
      {9, "0883", "1.2.3"},
      {9, "FFFF", "31.31.63"},  // the third part is read with six bits
      {10, "0D2D1E", "13:45:30"},
      {10, "FFFFFF", "31:63:63"},
      {11, "1F0C18", "12/31/2024"},
      {12, "FFFFFFFF", "4294967295"},
      {13, "FFFFFFFF", "-1"},
      {15, "80000000", "-2147483648"},
      {14, "3FC00000", "1.50"},
      {14, "BF000000", "-.50"},
      {16, "1F0C180D2D1E", "12/31/2024 13:45:30"},
      {16, "000000000000", ""},  // no such date
      {16, "1F0C18183C00", ""},  // hour 24
      {17, HexOfText(" abc    "), "abc"},
      {18, "4C6F62627900000000000000000000", "Lobby"},
      {19, "0A20", "0A20"},
      {25, HexOfText("192.168.001.010"), "192.168.1.10"},
      {25, HexOfText("garbage"), "garbage"},
      {26, HexOfText("  Gate 1 "), "Gate 1"},
  };
  for (const auto& c : cases) {
    auto bytes = HexToBytes(c.Hex);
    ASSERT_TRUE(bytes) << c.Hex;
    EXPECT_EQ(DecodeValue(c.DataType, *bytes, "old"), c.Display) << "type " << c.DataType << " " << c.Hex;
  }
}

TEST(ValueCodec, TypesWithoutConversionKeepTheOldDisplayValue) {
  for (int dataType : {20, 21, 24, 27, -1}) {
    // These types report no conversion, and decoding returns the old text whatever the bytes are.
    EXPECT_FALSE(HasValueConversion(dataType));
    EXPECT_EQ(DecodeValue(dataType, "\x01\x02", "kept"), "kept") << dataType;
  }
}

TEST(ValueCodec, StrictTypesRefuseTextsTheyCannotRead) {
  // These types throw on text they cannot read. That includes the wrong date form, 30 February,
  // the years 1999 and 2128, and a type 16 text that lacks its time or has hour 25.
  const std::pair<int, std::string> cases[] = {
      {2, "abc"},         {3, ""},
      {4, "1.5"},         {5, "99999999999"},
      {8, "x"},           {8, "1;5"},
      {11, "2024-12-31"}, {11, "02/30/2024"},
      {11, "12/31/1999"}, {11, "12/31/2128"},
      {16, "12/31/2024"}, {16, "12/31/2024 25:00:00"},
  };
  for (const auto& [dataType, text] : cases) {
    EXPECT_THROW(EncodeValue(dataType, text), EConvertError) << dataType << " \"" << text << "\"";
  }
}

TEST(ValueCodec, NumericTypesRefuseAnEmptyReplyAndDatesAnImpossibleOne) {
  // Numeric types cannot read an empty reply, and type 11 refuses an all-zero date as well as an
  // impossible one.
  for (int dataType : {6, 7, 8, 12, 13, 14, 15}) EXPECT_THROW(DecodeValue(dataType, "", ""), EConvertError);
  EXPECT_THROW(DecodeValue(11, std::string(3, '\0'), ""), EConvertError);
  EXPECT_THROW(DecodeValue(11, "\x1F\x02\x18", ""), EConvertError);  // 31 February
}

TEST(ValueCodec, EverySignedByteReadsBackAsWritten) {
  for (int dataType : {3, 5}) {
    // Every value from -128 to 127 must survive an encode and decode round trip for types 3 and 5.
    for (int value = -128; value <= 127; ++value) {
      std::string text = std::to_string(value);
      EXPECT_EQ(DecodeValue(dataType, EncodeValue(dataType, text), ""), text);
    }
  }
}

TEST(ValueCodec, NegativeTwoByteRealsReadBackWithinTheirPrecision) {
  const std::pair<std::string, std::string> cases[] = {
      {"-0.5", "-.50"},    {"-1", "-1.00"},     {"-20.48", "-20.47"},
      {"-100", "-100.00"}, {"-21.3", "-21.30"}, {"-670760.96", "-670760.96"},
  };
  // Negatives come back with two decimals. -20.48 encodes to 8001 and reads back as -20.47, while
  // -670760.96 comes back exactly.
  for (const auto& [text, shown] : cases) EXPECT_EQ(DecodeValue(8, EncodeValue(8, text), ""), shown) << text;
  // Values far beyond the range keep the largest exponent and their sign instead of wrapping.
  EXPECT_EQ(BytesToInt(EncodeValue(8, "1e30")) & 0xF800, 0x7800u);
  EXPECT_EQ(BytesToInt(EncodeValue(8, "-1e30")) & 0xF800, 0xF800u);
}

TEST(ValueCodec, FollowsTheDecimalSeparatorOfTheFormat) {
  // The first field is the decimal separator, so this format reads and writes a comma.
  TValueFormat comma{',', ':'};
  EXPECT_EQ(Hex(EncodeValue(8, "21,5", comma)), "0C33");
  EXPECT_EQ(DecodeValue(8, "\x0C\x33", "", comma), "21,50");
  EXPECT_EQ(Hex(EncodeValue(14, "1,5", comma)), "3FC00000");
  // A value stored under a language with a full stop is still read under one with a comma, and back.
  EXPECT_EQ(Hex(EncodeValue(8, "21.5", comma)), "0C33");
  EXPECT_EQ(Hex(EncodeValue(8, "21,5")), "0C33");
  // A separator that is neither a comma nor a full stop is refused.
  EXPECT_THROW(EncodeValue(8, "21;5", comma), EConvertError);
}

TEST(ValueCodec, TimeOfDayReadsADateInTheProgramsDateFormat) {
  // A format with a day-first date, used to show that the date part follows the format's date
  // order.
  const TValueFormat german{',', ':', '.', "dd.mm.yyyy"};
  const struct {
    TValueFormat Format;
    std::string Text, Hex;
  } cases[] = {
      {{}, "12-31-2024 13:45:30", "0D2D1E"},  // the default format, "mm-dd-yyyy" with "-"
      {{}, "12/31/2024 13:45:30", "0D2D1E"},
      {{}, "2024-12-31 13:45:30", "0D2D1E"},
      {{}, "12-31-2024", "000000"},     // a date alone is midnight
      {{}, "13-31-2024 13:45:30", ""},  // no month 13
      {{}, "12-31 13:45:30", ""},
      {german, "31.12.2024 13:45:30", "0D2D1E"},
      {german, "12.31.2024 13:45:30", ""},
  };
  // Type 10 keeps only the time of day and reads the date part in the given format. Under the
  // default format, slashes and a year-first date are also accepted. A date that cannot be read
  // gives no bytes.
  for (const auto& c : cases) EXPECT_EQ(Hex(EncodeValue(10, c.Text, c.Format)), c.Hex) << c.Text;
}

}  // namespace
}  // namespace kvz
