/*
 * Fills the property read and write packers. The non-blocking pair leaves through SynSend, and the
 * caller polls with CheckProperty*Ret, which turns the device's return code into a result.
 * ReadDevType instead opens the client, sends one request, blocks for its reply and decodes the
 * bytes through the code page.
 */
#include "ParamTransceiver.h"

#include "common/CodePage.h"
#include "device/DeviceParamParse.h"

namespace kvz::device {

namespace {

// The argument order is length, then start, so callers pass NoOfElem before StartIndex.
template <class Packer>
void Address(Packer& packer, int deviceAddr, int propertyID, int length, int startPos) {
  packer.FDeviceAddr = deviceAddr;
  packer.FPropertyID = propertyID;
  packer.FLen = length;
  packer.FStartPos = startPos;
}

// The device's code is handed out whether or not it refused. Only 0 counts as done.
int RefusalOrDone(uint8_t returnCode, int* codeOut) {
  if (codeOut != nullptr) *codeOut = returnCode;
  return returnCode == 0 ? crReply : crRefused;
}

}  // namespace

bool TParamTransceiver::PropertyValueRead(const std::string& IP, int DeviceAddr,
                                          std::unique_ptr<TUDPCmd>& CmdObj, int StartIndex, int NoOfElem,
                                          int PropertyID) {
  TParse_ReadProperty_S packer;
  Address(packer, DeviceAddr, PropertyID, NoOfElem, StartIndex);
  return SynSend(packer, IP, CmdObj);
}

bool TParamTransceiver::PropertyValueWrite(const std::string& IP, int DeviceAddr,
                                           std::unique_ptr<TUDPCmd>& CmdObj, const TBytes& Value,
                                           int StartIndex, int PropertyID) {
  // Nothing is packed or sent for a value this long.
  if (Value.size() > kMaxPropertyLength) return false;
  TParse_WriteProperty_S packer;
  Address(packer, DeviceAddr, PropertyID, static_cast<int>(Value.size()), StartIndex);
  packer.FPropData = Value;
  return SynSend(packer, IP, CmdObj);
}

int TParamTransceiver::CheckPropertyReadRet(TUDPCmd& CmdObj, TBytes& PropData, int* ReturnCode) {
  return CheckSynReply<TParse_ReadProperty_R>(CmdObj, [&](const TParse_ReadProperty_R& reply) {
    // PropData keeps its earlier content when the device refused.
    if (reply.FReturnCode == 0) PropData = reply.FPropData;
    return RefusalOrDone(reply.FReturnCode, ReturnCode);
  });
}

int TParamTransceiver::CheckPropertyWriteRet(TUDPCmd& CmdObj, int* ReturnCode) {
  return CheckSynReply<TParse_WriteProperty_R>(CmdObj, [&](const TParse_WriteProperty_R& reply) {
    return RefusalOrDone(reply.FReturnCode, ReturnCode);
  });
}

std::optional<std::string> TParamTransceiver::ReadDevType(const std::string& IP, int DevAddr,
                                                          int* ReturnCode) {
  if (!Open()) return std::nullopt;
  TParse_ReadProperty_S packer;
  // Only the low 16 bits of the address are sent: 0x10005 goes out as 5.
  Address(packer, DevAddr & 0xFFFF, kDevTypePropertyID, kDevTypeLength, 0);
  packer.DoPacking();
  std::unique_ptr<TUDPCmd> cmd = MakeRequest(packer, packer.FCmdCode, packer.FSubCode, FTimeouts.TimeOut);
  if (!BlockingSend(*cmd, IP)) return std::nullopt;
  const auto* reply = ReplyOf<TParse_ReadProperty_R>(*cmd);
  if (reply == nullptr) return std::nullopt;
  // A nonzero code still returns the reply's text. Only the missing reply gives nothing.
  if (ReturnCode != nullptr) *ReturnCode = reply->FReturnCode;
  return FromCodePage(net::TrimControl(reply->FPropData));
}

std::string TParamTransceiver::GetDevType(const std::string& IP, int DevAddr) {
  return ReadDevType(IP, DevAddr).value_or(std::string());
}

}  // namespace kvz::device
