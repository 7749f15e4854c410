/*
 * Checks the bytes that request packers produce and the fields that reply parsers read, for device
 * utility, property and file transfer commands. Each request is filled field by field, packed with
 * DoPacking and compared as hex. Each reply is built from hex and run through Parsed. Each family
 * also gets replies that are cut short, and these must yield a nonzero or 255 code or an empty
 * payload, never a success.
 */
#include <gtest/gtest.h>

#include "device/DeviceParamParse.h"
#include "device/DeviceParse.h"
#include "device/DeviceUtilityParse.h"
#include "device/FileParse.h"
#include "net/UDPCmd.h"

namespace kvz::device {
namespace {

// Dereferences HexToBytes' result without a check, so every argument must be valid hex.
TBytes Hex(std::string_view hex) {
  return *HexToBytes(hex);
}

// Loads the bytes into FCmdData before running DoParse, the order a parser here needs, then
// returns the parser so the test can read its fields.
template <class Parser>
Parser Parsed(const TBytes& data) {
  Parser parser;
  parser.FCmdData = data;
  parser.DoParse();
  return parser;
}

TEST(DeviceUtilityParse, RequestsAndReplies) {
  TParse_CheckOnline_S online;
  online.FIP = "192.168.1.20";
  online.FDeviceAddr = 0;
  online.DoPacking();
  EXPECT_EQ(BytesToHex(online.FCmdData), "C0A80114000000");

  TParse_ResetParam_S reset;
  reset.FIP = "10.0.0.7";
  reset.FDeviceAddr = 321;
  reset.FLevel = 0;
  reset.DoPacking();
  EXPECT_EQ(BytesToHex(reset.FCmdData), "0A000007014100");

  // Read as IP C0A80114, address 0005 (5), return code 00 and restart time 0x001E (30).
  auto reboot = Parsed<TParse_Reboot_R>(Hex("C0A80114000500001E"));
  EXPECT_EQ(reboot.FIP, "192.168.1.20");
  EXPECT_EQ(reboot.FDeviceAddr, 5);
  EXPECT_EQ(reboot.FRetCode, 0);
  EXPECT_EQ(reboot.FRestartTime, 30);

  EXPECT_FALSE(Parsed<TParse_CheckOnline_R>(Hex("C0A80114000001")).FOnline);
  // A reply cut before its status or return code is never a success.
  EXPECT_FALSE(Parsed<TParse_CheckOnline_R>(Hex("C0A801140000")).FOnline);
  EXPECT_NE(Parsed<TParse_Reboot_R>(Hex("C0A801140000")).FRetCode, 0);
  EXPECT_NE(Parsed<TParse_ResetParam_R>(Hex("C0A80114000000")).FRetCode, 0);
  EXPECT_EQ(Parsed<TParse_ResetParam_R>(Hex("C0A8011400000002")).FRetCode, 2);
}

TEST(DeviceParamParse, RequestsAndReplies) {
  TParse_ReadProperty_S read;
  read.FDeviceAddr = 5;
  read.FPropertyID = 2;
  read.FLen = 18;
  read.FStartPos = 0;
  read.DoPacking();
  // A leading 01, address 0005, property 0002, length 18 as 0x12, then start position 00.
  EXPECT_EQ(BytesToHex(read.FCmdData), "01000500021200");

  TParse_WriteProperty_S write;
  write.FDeviceAddr = 0xFFFF;
  write.FPropertyID = 0x0102;
  write.DoPacking();
  EXPECT_EQ(BytesToHex(write.FCmdData), "02FFFF01020000");  // an empty value: length 0, no data

  const TBytes typeName = "IM-01" + std::string(13, ' ');
  // Eight header bytes, the last of which is the return code 0, followed by the 18 bytes of
  // property data.
  auto reply = Parsed<TParse_ReadProperty_R>(Hex("0100050002120000") + typeName);
  EXPECT_EQ(reply.FReturnCode, 0);
  EXPECT_EQ(reply.FDeviceAddr, 5);
  EXPECT_EQ(reply.FPropertyID, 2);
  EXPECT_EQ(reply.FLen, 18);
  EXPECT_EQ(reply.FPropData, typeName);

  // Replies too short for their return code fail, with no data.
  auto shortRead = Parsed<TParse_ReadProperty_R>(Hex("01000500021200"));
  EXPECT_EQ(shortRead.FReturnCode, 1);
  EXPECT_TRUE(shortRead.FPropData.empty());
  EXPECT_EQ(Parsed<TParse_WriteProperty_R>(Hex("02000500021200")).FReturnCode, 1);
  EXPECT_EQ(Parsed<TParse_WriteProperty_R>(Hex("0200050002120007")).FReturnCode, 7);
}

TEST(FileParse, DownloadRequestLayout) {
  TParse_FT_DOWNLOAD_REQ_S request;
  request.FResID = 1001;
  request.FTotalLen = 5000;
  request.FPackLen = 1024;
  request.FMD5Str = Hex("D41D8CD98F00B204E9800998ECF8427E");
  request.FFileName = "Room.csv";
  request.DoPacking();
  // 68 bytes: 2 for the resource ID, 4 for the total length, 2 for the block length, 16 for the
  // MD5 and 44 for the name.
  ASSERT_EQ(request.FCmdData.size(), 68u);
  EXPECT_EQ(BytesToHex(request.FCmdData.substr(0, 24)),
            "03E9"
            "00001388"
            "0400"
            "D41D8CD98F00B204E9800998ECF8427E");
  // A name shorter than 44 bytes is padded with spaces: 8 name bytes plus 36.
  EXPECT_EQ(request.FCmdData.substr(24), "Room.csv" + std::string(36, ' '));

  request.FFileName = std::string(50, 'n');  // cut to its first 44 bytes
  request.DoPacking();
  EXPECT_EQ(request.FCmdData.substr(24), std::string(44, 'n'));
}

TEST(FileParse, DownloadBlockCarriesNumberLengthAndBytes) {
  TParse_FT_DOWNLOAD_TRANS_S block;
  block.FResID = 1;
  block.FPackNo = 4;
  block.FPackData = TBytes(904, 'z');  // the last block of a 5000-byte file
  block.FPackLen = 904;
  block.DoPacking();
  // Resource 0001, block 0004, length 904 as 0x0388, then the 904 data bytes, 910 in all.
  EXPECT_EQ(BytesToHex(block.FCmdData.substr(0, 6)), "000100040388");
  EXPECT_EQ(block.FCmdData.size(), 910u);
  block.FPackData = TBytes(1024, 'z');
  block.FPackLen = 1024;
  block.FPackNo = 0x10001;  // only the low 16 bits travel
  block.DoPacking();
  EXPECT_EQ(block.FCmdData.size(), 1030u);
  EXPECT_EQ(BytesToHex(block.FCmdData.substr(0, 6)), "000100010400");
}

TEST(FileParse, Replies) {
  auto query =
      Parsed<TParse_FT_QUERY_R>(Hex("0103E900") + Hex("00112233445566778899AABBCCDDEEFF") + Hex("0001518A"));
  EXPECT_EQ(query.FResID, 1001);
  EXPECT_EQ(query.FRetState, 0);
  EXPECT_EQ(BytesToHex(query.FMD5str), "00112233445566778899AABBCCDDEEFF");
  // 0x0001518A is 86410 seconds, one day and ten seconds after the epoch, and DateTimeToResTime
  // turns it back into the same number.
  EXPECT_EQ(FormatDateTimeISO(query.FResTime), "1970-01-02 00:00:10");
  EXPECT_EQ(DateTimeToResTime(query.FResTime), 0x0001518Au);

  // The 18-byte version field loses its leading space and its trailing zero bytes; 0x1000 gives
  // the length 4096.
  auto version = Parsed<TParse_FT_Upgrade_CheckVersion_R>(Hex("000000") + " V2.1.0" + std::string(11, '\0') +
                                                          Hex("00001000") + TBytes(16, '\x11'));
  EXPECT_EQ(version.FRetCode, 0);
  EXPECT_EQ(version.FVersion, "V2.1.0");
  EXPECT_EQ(version.FLength, 4096u);
  EXPECT_EQ(version.FMD5Str, TBytes(16, '\x11'));

  // An upload block whose length does not match its block length: 255 and no data.
  auto block = Parsed<TParse_FT_Upload_TRANS_R>(Hex("00010000020004AABBCC"));
  EXPECT_EQ(block.FRetCode, 255);
  EXPECT_TRUE(block.FPackData.empty());
  auto whole = Parsed<TParse_FT_Upload_TRANS_R>(Hex("00010000020003AABBCC"));
  EXPECT_EQ(whole.FRetCode, 0);
  EXPECT_EQ(whole.FPackData, Hex("AABBCC"));

  // An upload request reply reads only the name bytes that are there.
  auto upload = Parsed<TParse_FT_UPLOAD_REQ_R>(Hex("0001"
                                                   "00"
                                                   "00000010"
                                                   "0004"
                                                   "000102030405060708090A0B0C0D0E0F") +
                                               "ab.c");
  EXPECT_EQ(upload.FRetCode, 0);
  EXPECT_EQ(upload.FTotalLen, 16u);
  EXPECT_EQ(upload.FPackLen, 4);
  EXPECT_EQ(upload.FFileName, "ab.c");
  // A reply cut after three bytes, short of its fixed fields, reads as 255.
  EXPECT_EQ(Parsed<TParse_FT_UPLOAD_REQ_R>(Hex("000100")).FRetCode, 255);

  // Every file reply cut before its code reads as a failure.
  EXPECT_EQ(Parsed<TParse_FT_DOWNLOAD_REQ_R>(Hex("03E9")).FAgree, 255);
  EXPECT_EQ(Parsed<TParse_FT_DOWNLOAD_REQ_R>(Hex("03E9030400")).FAgree, 3);
  EXPECT_EQ(Parsed<TParse_FT_QUERY_R>(Hex("0103E9")).FRetState, 255);
}

}  // namespace
}  // namespace kvz::device
