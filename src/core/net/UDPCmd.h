#pragma once

// One command on its way out or in, and the command packet that carries it in one UDP datagram:
// A1, transfer code, length, 5A, addressee (4), code, sub code, command ID (2), data, checksum.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/MyUtilityUnit.h"
#include "net/DataParse.h"

namespace kvz::net {

inline constexpr uint8_t kStartMark = 0xA1;
inline constexpr uint8_t kHeaderMark = 0x5A;
inline constexpr uint8_t kToolTransCode = 0xF1;  // every command the tool originates
inline constexpr uint8_t kErrorAckTransCode = 0x01;
inline constexpr uint8_t kAckCode = 0xB5;
inline constexpr uint8_t kErrorAckCode = 0xB7;
inline constexpr uint8_t kTransportSubCode = 0xA1;  // sub code of both transport replies
inline constexpr uint8_t kReplySubCodeFlag = 0x80;  // a reply's sub code is its request's plus this
inline constexpr size_t kMinPacketSize = 13;
inline constexpr size_t kMaxReceivedPacketSize = 255;

class TUDPCmd {
 public:
  TUDPCmd() = default;
  virtual ~TUDPCmd() = default;
  TUDPCmd(const TUDPCmd&) = delete;
  TUDPCmd& operator=(const TUDPCmd&) = delete;

  // For a received command: the "R" parser registered for its code, filled from its data; none when no
  // class is registered.
  void BuildReturnParse();

  uint8_t FCmdCode = 0;
  std::string FFromIP;
  uint16_t FCmdID = 0;
  TBytes FCmdData;
  uint8_t FSubCode = 0;
  bool FWantReturn = false;
  std::unique_ptr<TUDPCmd> FReturnCmd;
  int FTimeOut = 5000;
  std::unique_ptr<TBaseParse> FParse;
  bool FSendSucc = false;
  int FReplyTimeOut = 500;
  bool FExecSucc = false;
  uint8_t FTransCode = 0;
};

// The datagram of `cmd` with this transfer code, addressed to `destIP`.
TBytes PackCmdPacket(uint8_t transCode, const TUDPCmd& cmd, std::string_view destIP);
// The 13-byte acknowledgement (B5 A1) or error acknowledgement (B7 A1).
TBytes PackTransportReply(uint8_t code, uint8_t transCode, uint16_t cmdID, std::string_view destIP);
// Low 8 bits of the sum of code, sub code, ID and data (bytes 8 to length-2 of a packet).
uint8_t PacketChecksum(std::string_view packet);
// The validity rule: at least 13 bytes, start mark, length byte equal to the length, checksum right.
bool CheckCmdPacket(std::string_view packet);
// The command a valid packet carries (FFromIP left empty); nothing for an invalid one.
std::unique_ptr<TUDPCmd> ParseCmdPacket(std::string_view packet);

inline bool IsTransportReply(const TUDPCmd& cmd) {
  return (cmd.FCmdCode == kAckCode || cmd.FCmdCode == kErrorAckCode) && cmd.FSubCode == kTransportSubCode;
}

}  // namespace kvz::net
