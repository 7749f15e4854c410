/*
 * Tests the UDP packet layer. It covers packing command and transport-reply packets byte for byte,
 * and the validity check and parse of received packets. It also covers the command-ID counter with
 * its thread-shared NewCmdID, the registry that maps parse classes to codes and builds reply
 * parsers, and the zero-filling reads of TByteReader.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "device/DeviceParse.h"
#include "device/DeviceUtilityParse.h"
#include "device/FileParse.h"
#include "net/CmdIDManager.h"
#include "net/UDPCmd.h"

namespace kvz::net {
namespace {

// Dereferences the optional result without a check, so every literal must be valid hex.
TBytes Hex(std::string_view hex) {
  return *HexToBytes(hex);
}

TEST(CommandPacket, CheckOnlineRequestMatchesTheWireExample) {
  TUDPCmd cmd;
  cmd.FCmdCode = 0x20;
  cmd.FSubCode = 0x01;
  cmd.FCmdID = 0x1234;
  cmd.FCmdData = Hex("C0A80114000000");
  EXPECT_EQ(BytesToHex(PackCmdPacket(kToolTransCode, cmd, "192.168.1.20")),
            "A1F1145AC0A8011420011234C0A8011400000"
            "0E4");
}

TEST(CommandPacket, TransportRepliesAreThirteenBytesWithChecksumOverCodeAndID) {
  EXPECT_EQ(BytesToHex(PackTransportReply(kAckCode, 0xF1, 0x1234, "192.168.1.5")),
            "A1F10D5AC0A80105B5A112349C");
  // An error acknowledgement is still thirteen bytes, with kErrorAckTransCode in byte 1 where the
  // ack above carries 0xF1.
  TBytes errorAck = PackTransportReply(kErrorAckCode, kErrorAckTransCode, 0xFFFF, "10.0.0.1");
  EXPECT_EQ(errorAck.size(), 13u);
  EXPECT_EQ(static_cast<uint8_t>(errorAck[1]), 0x01);
  EXPECT_EQ(static_cast<uint8_t>(errorAck.back()), (0xB7 + 0xA1 + 0xFF + 0xFF) & 0xFF);
}

// Validity needs the start mark, the checksum and a length byte matching the datagram; the
// addressee bytes are not checked, and twelve bytes is too short.
TEST(CommandPacket, ValidityRule) {
  const TBytes good = Hex("A1F1145AC0A8011420011234C0A80114000000E4");
  struct TCase {
    const char* Name;
    TBytes Packet;
    bool Valid;
  } cases[] = {
      {"the example", good, true},
      {"addressee bytes are ignored", Hex("A1F1145A0000000020011234C0A80114000000E4"), true},
      {"wrong start mark", Hex("A2F1145AC0A8011420011234C0A80114000000E4"), false},
      {"wrong checksum", Hex("A1F1145AC0A8011420011234C0A80114000000E5"), false},
      {"length byte differs from the datagram, checksum right",
       Hex("A1F1145AC0A8011420011234C0A8011400000000E4"), false},
      {"twelve bytes", good.substr(0, 12), false},
      {"empty", TBytes(), false},
  };
  for (const TCase& c : cases) EXPECT_EQ(CheckCmdPacket(c.Packet), c.Valid) << c.Name;

  // Parsing the valid example gives back the fields packed in the first test.
  std::unique_ptr<TUDPCmd> cmd = ParseCmdPacket(good);
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->FTransCode, 0xF1);
  EXPECT_EQ(cmd->FCmdCode, 0x20);
  EXPECT_EQ(cmd->FSubCode, 0x01);
  EXPECT_EQ(cmd->FCmdID, 0x1234);
  EXPECT_EQ(BytesToHex(cmd->FCmdData), "C0A80114000000");
}

TEST(CommandPacket, DownloadBlockLengthByteHoldsTheLowEightBits) {
  TUDPCmd cmd;
  cmd.FCmdCode = 0x30;
  cmd.FSubCode = 0x02;
  cmd.FCmdData = TBytes(1030, 'x');
  TBytes packet = PackCmdPacket(kToolTransCode, cmd, "127.0.0.2");
  // 1030 data bytes + 13 = 1043 = 0x413, so the length byte keeps only 0x13, and CheckCmdPacket
  // must compare just the low eight bits.
  EXPECT_EQ(packet.size(), 1043u);
  EXPECT_EQ(static_cast<uint8_t>(packet[2]), 0x13);
  EXPECT_TRUE(CheckCmdPacket(packet));
}

TEST(CmdIDManager, RunsFromOneToSixtyThousandAndWrapsToOne) {
  // Next gives the value after the one given: 59999 gives 60000, then wraps to 1; 0 is never
  // handed out, so a counter at 0 also starts at 1.
  TCmdIDCounter counter(59999);
  EXPECT_EQ(counter.Next(), 60000);
  EXPECT_EQ(counter.Next(), 1);
  EXPECT_EQ(TCmdIDCounter(0).Next(), 1);
}

TEST(CmdIDManager, ThreadsNeverGetTheSameID) {
  std::vector<std::vector<uint16_t>> taken(8);
  std::vector<std::thread> threads;
  for (auto& ids : taken)
    threads.emplace_back([&ids] {
      for (int i = 0; i < 5000; ++i) ids.push_back(NewCmdID());
    });
  for (auto& thread : threads) thread.join();
  std::set<uint16_t> distinct;
  for (auto& ids : taken) distinct.insert(ids.begin(), ids.end());
  // 8 threads × 5000 = 40000 IDs, fewer than the 60000 available, so any repeat means two threads
  // got the same ID.
  EXPECT_EQ(distinct.size(), 40000u);
  EXPECT_EQ(distinct.count(0), 0u);
}

TEST(ParseManager, KeysAndLookups) {
  device::RegisterDeviceParseClasses();
  // The key is the prefix letter followed by code and sub-code in two-digit upper-case hex.
  EXPECT_EQ(ParseKey("S", 0x20, 0x01), "S2001");
  EXPECT_EQ(ParseKey("R", 0x30, 0x13), "R3013");
  EXPECT_EQ(ParseManager().GetParseClassCode(typeid(device::TParse_FT_Relpy_Download_S)),
            std::make_pair(uint8_t{0}, uint8_t{0}));
  EXPECT_EQ(ParseManager().GetParseClassCode(typeid(device::TParse_FT_QUERY_R)),
            std::make_pair(uint8_t{0x31}, uint8_t{0x85}));
  // A packer picks up its code from the registry when it is made.
  device::TParse_CheckOnline_S packer;
  EXPECT_EQ(packer.FCmdCode, 0x20);
  EXPECT_EQ(packer.FSubCode, 0x01);
}

TEST(ParseManager, ReceivedCommandsGetOnlyReplyParsers) {
  device::RegisterDeviceParseClasses();
  TUDPCmd reply;
  reply.FCmdCode = 0x20;
  reply.FSubCode = 0x81;
  reply.FCmdData = Hex("C0A80114000000");
  // Sub-code 0x81 gets a reply parser, which turns the address bytes into FIP; the request
  // sub-code 0x01 below gets none.
  reply.BuildReturnParse();
  auto* parse = dynamic_cast<device::TParse_CheckOnline_R*>(reply.FParse.get());
  ASSERT_NE(parse, nullptr);
  EXPECT_TRUE(parse->FOnline);
  EXPECT_EQ(parse->FIP, "192.168.1.20");

  TUDPCmd request;
  request.FCmdCode = 0x20;
  request.FSubCode = 0x01;
  request.BuildReturnParse();
  EXPECT_EQ(request.FParse, nullptr);
}

TEST(ByteReader, FieldsPastTheEndReadAsZero) {
  const TBytes data = Hex("0102");
  TByteReader reader(data);
  EXPECT_EQ(reader.U16(0), 0x0102);
  EXPECT_FALSE(reader.Short());
  // Reads are big-endian and pad with zeros: U32(1) takes 02 and three missing bytes, and Short()
  // turns true once a read runs past the end.
  EXPECT_EQ(reader.U32(1), 0x02000000u);
  EXPECT_TRUE(reader.Short());
  EXPECT_EQ(reader.U8(100), 0);
  // Bytes also pads past the end, and Rest beyond it is empty.
  EXPECT_EQ(reader.Bytes(1, 3), Hex("020000"));
  EXPECT_EQ(reader.Rest(5), "");
  EXPECT_EQ(reader.Text(0, 44), "");  // 01 02 are control codes, trimmed
}

}  // namespace
}  // namespace kvz::net
