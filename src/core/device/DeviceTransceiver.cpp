/*
 * Packs the online-check, reboot and reset requests with the device's IP and address and sends
 * them through SynSend. Each matching reply is read through CheckSynReply, whose callback copies
 * the reply's fields into the caller's out parameters and returns crReply.
 */
#include "DeviceTransceiver.h"

#include "device/DeviceUtilityParse.h"

namespace kvz::device {

namespace {

// Fills the two addressing fields that every request here shares; the caller sets any further
// fields on the returned packer.
template <class Packer>
Packer AddressedPacker(const std::string& ip, int devAddr) {
  Packer packer;
  packer.FIP = ip;
  packer.FDeviceAddr = devAddr;
  return packer;
}

}  // namespace

bool TDeviceTransceiver::ASynCheckDevOnline(const std::string& IP, int DevAddr,
                                            std::unique_ptr<TUDPCmd>& CmdObj) {
  auto packer = AddressedPacker<TParse_CheckOnline_S>(IP, DevAddr);
  return SynSend(packer, IP, CmdObj);
}

bool TDeviceTransceiver::AsynReboot(const std::string& IP, int DevAddr, std::unique_ptr<TUDPCmd>& CmdObj) {
  auto packer = AddressedPacker<TParse_Reboot_S>(IP, DevAddr);
  return SynSend(packer, IP, CmdObj);
}

bool TDeviceTransceiver::AsynResetParam(const std::string& IP, int DevAddr, std::unique_ptr<TUDPCmd>& CmdObj,
                                        int Level) {
  auto packer = AddressedPacker<TParse_ResetParam_S>(IP, DevAddr);
  // The level goes into the byte after the device address; TResetRun passes 0.
  packer.FLevel = Level;
  return SynSend(packer, IP, CmdObj);
}

int TDeviceTransceiver::CheckOnlineRet(TUDPCmd& CmdObj, bool& Online) {
  return CheckSynReply<TParse_CheckOnline_R>(CmdObj, [&](const TParse_CheckOnline_R& reply) {
    // The out parameters are written only from inside the callback, so they keep the caller's
    // values whenever the callback does not run.
    Online = reply.FOnline;
    return crReply;
  });
}

int TDeviceTransceiver::CheckRebootRet(TUDPCmd& CmdObj, int& RetCode, int& RestartTime) {
  return CheckSynReply<TParse_Reboot_R>(CmdObj, [&](const TParse_Reboot_R& reply) {
    RetCode = reply.FRetCode;
    RestartTime = reply.FRestartTime;
    return crReply;
  });
}

int TDeviceTransceiver::CheckResetParamRet(TUDPCmd& CmdObj, int& RetCode) {
  return CheckSynReply<TParse_ResetParam_R>(CmdObj, [&](const TParse_ResetParam_R& reply) {
    RetCode = reply.FRetCode;
    return crReply;
  });
}

}  // namespace kvz::device
