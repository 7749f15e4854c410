/*
 * Checks the discovery datagram builders and decoders against fixed byte layouts from
 * DiscoveryFixtures. Each message is a fixed-size buffer: a mark at offset 0, a two-byte switch
 * code at offset 6, then fields at fixed offsets. Built datagrams must match hand-placed fields
 * byte for byte, and decoders must give back what the builders wrote. Decoders reject input
 * shorter than the layout, trim text fields, and find the mark whatever its letter case.
 */
#include "discovery/SwitchDatagram.h"

#include <gtest/gtest.h>

#include "DiscoveryFixtures.h"

namespace kvz::discovery {
namespace {

using namespace testing;

// Setup request and answer share one layout.
TBytes SetupDatagram(const char* code, const char* mac) {
  // A 62-byte setup layout with the serial at 30 (12 bytes), the node ID at 42 (2 bytes) and the
  // device type at 44, running to the end (18 bytes).
  return Datagram(62, {{0, kMark},
                       {6, code},
                       {8, kOldIP},
                       {12, kIP},
                       {16, kMask},
                       {20, kGateway},
                       {24, mac},
                       {30, kSerial},
                       {42, kNodeID},
                       {44, kDevType}});
}

// Name labels a failing case. Built and Expected are compared as hex, so a mismatch prints
// readable bytes.
struct TBuildCase {
  const char* Name;
  TBytes Built;
  TBytes Expected;
};

TEST(SwitchDatagram, EveryMessageIsBuiltByteForByte) {
  const TNetIPNode node = DoorStation();
  TNetIPNode withoutMac = node;
  // An empty MAC must produce six zero bytes at offset 24, as the "setup without MAC" case
  // expects.
  withoutMac.Fmac = "";
  // Numbers go in big-endian. For example, node ID 500 becomes "01F4" at offset 28, the time
  // 0x0001518A fills offsets 54 to 57, and answer result 7 is the single byte "07" at offset 58.
  const TBuildCase cases[] = {
      {"search of all", BuildSearch("192.168.243.21", 0),
       Datagram(60, {{0, kMark}, {6, "9A01"}, {14, kIP}, {24, kIP}, {40, "0000"}})},
      {"small search", BuildSearch("", 258), Datagram(60, {{0, kMark}, {6, "9A01"}, {40, kNodeID}})},
      {"search answer", BuildSearchAnswer(node),
       Datagram(76, {{0, kMark},
                     {6, "9A02"},
                     {24, kIP},
                     {28, kMask},
                     {32, kGateway},
                     {36, kMac},
                     {42, kSerial},
                     {54, kNodeID},
                     {56, kDevType},
                     {74, "03"},
                     {75, "01"}})},
      {"setup", BuildSetup(node), SetupDatagram("9B01", kMac)},
      {"setup without MAC", BuildSetup(withoutMac), SetupDatagram("9B01", "000000000000")},
      {"setup answer", BuildSetup(node, TSwitchCode::SetupAnswer), SetupDatagram("9B02", kMac)},
      {"set node ID", BuildSetNodeID(node, 500, 0x0001518A),
       Datagram(58,
                {{0, kMark}, {6, "9C02"}, {16, kSerial}, {28, "01F4"}, {30, kDevType}, {54, "0001518A"}})},
      {"set node ID answer", BuildSetNodeIDAnswer(node, 7),
       Datagram(
           59,
           {{0, kMark}, {6, "9C03"}, {16, kSerial}, {28, kNodeID}, {30, kDevType}, {48, kMac}, {58, "07"}})},
      {"ring", BuildRing(node),
       Datagram(46, {{0, kMark}, {6, "9A00"}, {28, kSerial}, {40, kNodeID}, {42, kIP}})},
      {"notice", BuildNotice(node),
       Datagram(58, {{0, kMark},
                     {6, "9D01"},
                     {8, kIP},
                     {12, kMask},
                     {16, kGateway},
                     {20, kMac},
                     {26, kSerial},
                     {38, kNodeID},
                     {40, kDevType}})},
  };
  // Every case is checked even after one fails, and the case name shows which one.
  for (const TBuildCase& c : cases) {
    EXPECT_EQ(BytesToHex(c.Built), BytesToHex(c.Expected)) << c.Name;
  }
}

// The serial has 17 characters but its field holds 12, and the device type has 27 characters but
// its field holds 18. Truncation must not spill into the node ID at 42.
TEST(SwitchDatagram, TextLongerThanItsFieldIsCutAtTheFieldEnd) {
  TNetIPNode node = DoorStation();
  node.Fserialno = "SN0123456789EXTRA";
  node.FDevType = "A-DEVICE-TYPE-NAME-TOO-LONG";
  TBytes setup = BuildSetup(node);
  ASSERT_EQ(setup.size(), 62u);
  EXPECT_EQ(setup.substr(30, 12), "SN0123456789");
  EXPECT_EQ(setup.substr(42, 2), HexToBytes(kNodeID).value());
  EXPECT_EQ(setup.substr(44, 18), "A-DEVICE-TYPE-NAME");
}

// Round trips through each decoder. A search answer has no FOldIP. A decoded setup answer comes
// back with FReplyver 0 and FCanmodifyip false.
TEST(SwitchDatagram, AnswersDecodeToTheFieldsTheyCarry) {
  const TNetIPNode node = DoorStation();

  TNetIPNode found = node;
  found.FOldIP = "";  // a search answer does not carry the present address
  EXPECT_EQ(DecodeSearchAnswer(BuildSearchAnswer(node)), found);

  EXPECT_EQ(DecodeSetup(BuildSetup(node, TSwitchCode::SetupAnswer)), [&] {
    TNetIPNode setup = node;
    setup.FReplyver = 0;
    setup.FCanmodifyip = false;
    return setup;
  }());

  // A set-node-ID answer decodes the result byte plus the serial, node ID, device type and MAC.
  std::optional<TSetNodeIDAnswer> answer = DecodeSetNodeIDAnswer(BuildSetNodeIDAnswer(node, 2));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Result, 2);
  EXPECT_EQ(answer->Node.Fserialno, node.Fserialno);
  EXPECT_EQ(answer->Node.FNodeID, node.FNodeID);
  EXPECT_EQ(answer->Node.FDevType, node.FDevType);
  EXPECT_EQ(answer->Node.Fmac, node.Fmac);

  std::optional<TSetNodeIDRequest> request = DecodeSetNodeID(BuildSetNodeID(node, 42, 0x65E079F0));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Serialno, node.Fserialno);
  EXPECT_EQ(request->DevType, node.FDevType);
  EXPECT_EQ(request->NewNodeID, 42);
  EXPECT_EQ(request->Time, 0x65E079F0u);

  // A search writes the one local IP at both offset 14 and offset 24, so the decoder gives it back
  // twice.
  std::optional<TSearchRequest> search = DecodeSearch(BuildSearch("10.0.0.7", 9));
  ASSERT_TRUE(search);
  EXPECT_EQ(search->LocalIP, "10.0.0.7");
  EXPECT_EQ(search->LocalIP2, "10.0.0.7");
  EXPECT_EQ(search->NodeID, 9);
}

// Text fields may be padded with blanks and zero bytes. Decoding strips these from both ends.
TEST(SwitchDatagram, TextFieldsAreTrimmedOfPaddingAndBlanksAtBothEnds) {
  TBytes answer =
      Datagram(76, {{0, kMark}, {6, "9A02"}, {42, "2020534E31000009"}, {56, "00204B562D44532000"}});
  std::optional<TNetIPNode> node = DecodeSearchAnswer(answer);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->Fserialno, "SN1");
  EXPECT_EQ(node->FDevType, "KV-DS");
}

// Each datagram is cut one byte short of its layout (76, 62, 59, 58 and 58 bytes), and each
// decoder must return nullopt.
TEST(SwitchDatagram, DatagramsShorterThanTheirLayoutDecodeToNothing) {
  const TNetIPNode node = DoorStation();
  TBytes searchAnswer = BuildSearchAnswer(node);
  TBytes setupAnswer = BuildSetup(node, TSwitchCode::SetupAnswer);
  TBytes setNodeIDAnswer = BuildSetNodeIDAnswer(node, 0);
  TBytes notice = BuildNotice(node);
  TBytes setNodeID = BuildSetNodeID(node, 1, 0);

  EXPECT_FALSE(DecodeSearchAnswer(searchAnswer.substr(0, 75)));
  EXPECT_FALSE(DecodeSetup(setupAnswer.substr(0, 61)));
  EXPECT_FALSE(DecodeSetNodeIDAnswer(setNodeIDAnswer.substr(0, 58)));
  EXPECT_FALSE(DecodeNotice(notice.substr(0, 57)));
  EXPECT_FALSE(DecodeSetNodeID(setNodeID.substr(0, 57)));
  EXPECT_FALSE(DecodeSearchAnswer(""));

  // Longer answers are fine: bytes beyond the layout are ignored.
  EXPECT_TRUE(DecodeSearchAnswer(searchAnswer + "trailing bytes"));
}

// The mark matches in any letter case. The code is the next two bytes read big-endian, so
// "switch\x9B\x02" gives 0x9B02.
TEST(SwitchDatagram, MarkIsRecognisedInAnyLetterCase) {
  EXPECT_EQ(SwitchCodeOf(HexToBytes("5357495443489A02").value()), 0x9A02);
  EXPECT_EQ(SwitchCodeOf("switch\x9B\x02"), 0x9B02);
  EXPECT_EQ(SwitchCodeOf("SwItCh\x12\x34 more"), 0x1234);
  EXPECT_FALSE(SwitchCodeOf("SWITCX\x9A\x02"));
  // A mark followed by one byte cannot hold a code, so the result is empty.
  EXPECT_FALSE(SwitchCodeOf("SWITCH\x9A"));  // no room for a code
  EXPECT_FALSE(SwitchCodeOf(""));
}

// The time is plain UTC arithmetic. For 1970-01-02 00:00:10, one day plus ten seconds is 86410, or
// 0x0001518A. Dates up to 2100 still fit in 32 bits.
TEST(SwitchDatagram, TimeIsSecondsSince1970WithoutTimeZoneShift) {
  EXPECT_EQ(SecondsSince1970({1970, 1, 2, 0, 0, 10}), 0x0001518Au);
  EXPECT_EQ(SecondsSince1970({2024, 2, 29, 12, 34, 56}), 0x65E079F0u);
  EXPECT_EQ(SecondsSince1970({2100, 3, 1, 0, 0, 0}), 0xF4D41F80u);
  TBytes request = BuildSetNodeID(DoorStation(), 1, SecondsSince1970({1970, 1, 2, 0, 0, 10}));
  // The set-node-ID request stores the time big-endian at offset 54.
  EXPECT_EQ(BytesToHex(request.substr(54, 4)), "0001518A");
}

}  // namespace
}  // namespace kvz::discovery
