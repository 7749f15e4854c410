/*
 * Builds and checks command datagrams and turns a received one into a TUDPCmd with its registered
 * parser. Packing writes header, data and a zero placeholder, then overwrites the last byte with
 * PacketChecksum; checking recomputes the same sum over the same bytes, so both sides agree on its
 * range.
 */
#include "UDPCmd.h"

namespace kvz::net {

void TUDPCmd::BuildReturnParse() {
  // Reset first, so an unregistered code leaves no parser from an earlier call.
  FParse.reset();
  const TParseClass* parseClass = ParseManager().GetParseClass("R", FCmdCode, FSubCode);
  if (parseClass == nullptr) return;
  FParse = parseClass->Create();
  FParse->FCmdCode = FCmdCode;
  FParse->FSubCode = FSubCode;
  FParse->FCmdID = FCmdID;
  FParse->FCmdData = FCmdData;
  FParse->DoParse();
}

namespace {

TBytes PackPacket(uint8_t transCode, std::string_view destIP, uint8_t code, uint8_t subCode, uint16_t cmdID,
                  std::string_view data) {
  TByteWriter packet;
  // The length byte is kMinPacketSize plus the data size, kept to its low 8 bits: five data bytes
  // give 18.
  packet.U8(kStartMark)
      .U8(transCode)
      .U8(static_cast<uint32_t>((kMinPacketSize + data.size()) & 0xFF))
      .U8(kHeaderMark)
      .IPv4(destIP)
      .U8(code)
      .U8(subCode)
      .U16(cmdID)
      .Bytes(data)
      .U8(0);
  TBytes bytes = packet.Take();
  bytes.back() = static_cast<char>(PacketChecksum(bytes));
  return bytes;
}

}  // namespace

TBytes PackCmdPacket(uint8_t transCode, const TUDPCmd& cmd, std::string_view destIP) {
  return PackPacket(transCode, destIP, cmd.FCmdCode, cmd.FSubCode, cmd.FCmdID, cmd.FCmdData);
}

TBytes PackTransportReply(uint8_t code, uint8_t transCode, uint16_t cmdID, std::string_view destIP) {
  return PackPacket(transCode, destIP, code, kTransportSubCode, cmdID, {});
}

uint8_t PacketChecksum(std::string_view packet) {
  uint32_t sum = 0;
  // Starts at byte 8, after marks, transfer code, length and addressee, and stops before the last
  // byte, the checksum itself.
  for (size_t i = 8; i + 1 < packet.size(); ++i) sum += static_cast<uint8_t>(packet[i]);
  return static_cast<uint8_t>(sum);
}

bool CheckCmdPacket(std::string_view packet) {
  return packet.size() >= kMinPacketSize && static_cast<uint8_t>(packet[0]) == kStartMark &&
         // The length byte holds the low 8 bits, as a 1043-byte download block shows.
         static_cast<uint8_t>(packet[2]) == (packet.size() & 0xFF) &&
         static_cast<uint8_t>(packet.back()) == PacketChecksum(packet);
}

std::unique_ptr<TUDPCmd> ParseCmdPacket(std::string_view packet) {
  if (!CheckCmdPacket(packet)) return nullptr;
  TByteReader reader(packet);
  auto cmd = std::make_unique<TUDPCmd>();
  cmd->FTransCode = reader.U8(1);
  cmd->FCmdCode = reader.U8(8);
  cmd->FSubCode = reader.U8(9);
  cmd->FCmdID = reader.U16(10);
  // CheckCmdPacket guarantees at least 13 bytes, so the data runs from byte 12 up to the checksum;
  // a 13-byte packet gives empty data.
  cmd->FCmdData = packet.substr(12, packet.size() - kMinPacketSize);
  return cmd;
}

}  // namespace kvz::net
