/*
 * Shared base of the device clients. It fetches the transfer engine of its port on first use and
 * builds reply-wanting requests from a packer's data. It then either sends them once for later
 * polling with CheckSynReply or sends them blocking. Registration of the device parse classes
 * happens in construction.
 */
#include "DeviceClient.h"

#include "device/DeviceParse.h"
#include "net/CmdIDManager.h"

namespace kvz::device {

// The local and remote port are the same number.
TDeviceClient::TDeviceClient(uint16_t port, const TClientTimeouts& timeouts)
    : FRemotePort(port), FLocalPort(port), FTimeouts(timeouts) {
  // Whichever client is built first, the parse classes are registered before it sends.
  RegisterDeviceParseClasses();
}

bool TDeviceClient::Open() {
  // Every caller gets the same engine from the manager, so concurrent first calls store the same value.
  if (FTransfer == nullptr) FTransfer = net::TransferManager().GetTransfer(FLocalPort);
  return FTransfer != nullptr;
}

void TDeviceClient::Abandon(const TUDPCmd& cmd) {
  // Reads FTransfer once; with no engine there is nothing to clear.
  if (net::TUDPCmdTransfer* transfer = FTransfer) transfer->ClearSynCmd({&cmd});
}

std::unique_ptr<TUDPCmd> TDeviceClient::MakeRequest(net::TBaseParse& packer, uint8_t code, uint8_t subCode,
                                                    int timeOut) const {
  auto cmd = std::make_unique<TUDPCmd>();
  cmd->FCmdCode = code;
  cmd->FSubCode = subCode;
  // Leaves the packer's data moved out.
  cmd->FCmdData = std::move(packer.FCmdData);
  cmd->FCmdID = net::NewCmdID();
  cmd->FWantReturn = true;
  cmd->FTimeOut = timeOut;
  cmd->FReplyTimeOut = FTimeouts.ReplyTimeOut;
  return cmd;
}

bool TDeviceClient::SynSend(net::TBaseParse& packer, const std::string& ip,
                            std::unique_ptr<TUDPCmd>& cmdObj) {
  if (!Open()) return false;
  packer.DoPacking();
  std::unique_ptr<TUDPCmd> cmd = MakeRequest(packer, packer.FCmdCode, packer.FSubCode, FTimeouts.TimeOut);
  // Open succeeded, so the engine is set. On failure the command is destroyed and cmdObj is left
  // untouched.
  if (!FTransfer.load()->SynSendCmd(net::kToolTransCode, *cmd, FRemotePort, ip)) return false;
  cmdObj = std::move(cmd);
  return true;
}

bool TDeviceClient::BlockingSend(TUDPCmd& cmd, const std::string& ip) {
  // Short-circuits: without an engine nothing is sent and the result is false.
  return Open() && FTransfer.load()->SendCmd(net::kToolTransCode, cmd, FRemotePort, ip);
}

}  // namespace kvz::device
