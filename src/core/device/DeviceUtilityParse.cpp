/*
 * Lays out the utility requests and reads their replies. Every message starts with the 4-byte IPv4
 * address and the 16-bit device address, followed by a status, code or level byte.
 * RegisterDeviceUtilityParse ties each class to a direction label and a code/subcode pair; each
 * reply's subcode is its request's subcode with the high bit set, so 0x01 answers as 0x81.
 */
#include "DeviceUtilityParse.h"

#include "device/DeviceParse.h"

namespace kvz::device {

using net::TByteReader;
using net::TByteWriter;

void TParse_CheckOnline_S::DoPacking() {
  // Bytes 0-3 hold the IP, bytes 4-5 the address, and byte 6 is a 0.
  FCmdData = TByteWriter().IPv4(FIP).U16(FDeviceAddr).U8(0).Data();
}

void TParse_CheckOnline_R::DoParse() {
  TByteReader data(FCmdData);
  FIP = data.IPv4(0);
  FDeviceAddr = data.U16(4);
  // A reply cut before its status byte does not prove the device online.
  FOnline = data.Size() > 6 && data.U8(6) == 0;
}

void TParse_Reboot_S::DoPacking() {
  FCmdData = TByteWriter().IPv4(FIP).U16(FDeviceAddr).Data();
}

void TParse_Reboot_R::DoParse() {
  TByteReader data(FCmdData);
  FIP = data.IPv4(0);
  FDeviceAddr = data.U16(4);
  // Byte 6 is the return code, or kMissingDeviceCode when the reply is too short for it; the
  // restart seconds are the 16 bits at bytes 7-8.
  FRetCode = ReturnCodeAt(data, 6, kMissingDeviceCode);
  FRestartTime = data.U16(7);
}

void TParse_ResetParam_S::DoPacking() {
  FCmdData = TByteWriter().IPv4(FIP).U16(FDeviceAddr).U8(FLevel).Data();
}

void TParse_ResetParam_R::DoParse() {
  TByteReader data(FCmdData);
  FIP = data.IPv4(0);
  FDeviceAddr = data.U16(4);
  // The reset reply echoes the level at byte 6, so its code is one byte later, at 7.
  FLevel = data.U8(6);
  FRetCode = ReturnCodeAt(data, 7, kMissingDeviceCode);
}

void RegisterDeviceUtilityParse() {
  RegisterParse<TParse_CheckOnline_S>("S", 0x20, 0x01);
  RegisterParse<TParse_CheckOnline_R>("R", 0x20, 0x81);
  RegisterParse<TParse_Reboot_S>("S", 0xE0, 0x01);
  RegisterParse<TParse_Reboot_R>("R", 0xE0, 0x81);
  RegisterParse<TParse_ResetParam_S>("S", 0xE0, 0x02);
  RegisterParse<TParse_ResetParam_R>("R", 0xE0, 0x82);
}

}  // namespace kvz::device
