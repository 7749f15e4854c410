/*
 * Packs property read and write requests, parses their replies into the shared
 * TPropertyReplyFields, and registers all six classes of group 0x11. Each reply sub-code is its
 * request's with the high bit set. A request carries its mark byte, device address, property ID,
 * length and start position, and a write request adds its data. A reply carries the address at
 * offset 1, property at 3, length at 5, start at 6, return code at 7, and data from 8.
 */
#include "DeviceParamParse.h"

#include "device/DeviceParse.h"

namespace kvz::device {

using net::TByteReader;
using net::TByteWriter;

namespace {

// The first byte of each request, which tells a read from a write.
constexpr uint8_t kReadMark = 0x01;
constexpr uint8_t kWriteMark = 0x02;
// Offsets 0 through 7, ending with the return code at 7.
constexpr size_t kReplyHeaderSize = 8;  // up to and with the return code

// Both replies share their header; a reply too short to hold it is a failure without data.
void ParsePropertyReply(const TBytes& cmdData, TPropertyReplyFields& reply, bool withData) {
  TByteReader data(cmdData);
  reply.FDeviceAddr = data.U16(1);
  reply.FPropertyID = data.U16(3);
  reply.FLen = data.U8(5);
  reply.FStartPos = data.U8(6);
  // A reply of 7 bytes or fewer reads return code 1 (kMissingDeviceCode).
  reply.FReturnCode = static_cast<uint8_t>(ReturnCodeAt(data, 7, kMissingDeviceCode));
  // Only read replies keep data, and only when the whole 8-byte header is present.
  reply.FPropData = withData && data.Size() >= kReplyHeaderSize ? data.Rest(kReplyHeaderSize) : TBytes();
}

}  // namespace

void TParse_ReadProperty_S::DoPacking() {
  FCmdData = TByteWriter().U8(kReadMark).U16(FDeviceAddr).U16(FPropertyID).U8(FLen).U8(FStartPos).Data();
}

void TParse_ReadProperty_R::DoParse() {
  ParsePropertyReply(FCmdData, *this, true);
}

void TParse_WriteProperty_S::DoPacking() {
  // FLen is sent as set by the caller, not derived from the size of FPropData.
  FCmdData = TByteWriter()
                 .U8(kWriteMark)
                 .U16(FDeviceAddr)
                 .U16(FPropertyID)
                 .U8(FLen)
                 .U8(FStartPos)
                 .Bytes(FPropData)
                 .Data();
}

void TParse_WriteProperty_R::DoParse() {
  ParsePropertyReply(FCmdData, *this, false);
}

void RegisterDeviceParamParse() {
  RegisterParse<TParse_ReadProperty_S>("S", 0x11, 0x01);
  RegisterParse<TParse_ReadProperty_R>("R", 0x11, 0x81);
  RegisterParse<TParse_WriteProperty_S>("S", 0x11, 0x02);
  RegisterParse<TParse_WriteProperty_R>("R", 0x11, 0x82);
  // The reset classes define no DoPacking or DoParse of their own.
  RegisterParse<TParse_ResetProperty_S>("S", 0x11, 0x03);
  RegisterParse<TParse_ResetProperty_R>("R", 0x11, 0x83);
}

}  // namespace kvz::device
