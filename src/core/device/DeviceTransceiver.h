#pragma once

// Online check, reboot and factory reset of a device, sent without blocking through the engine of port
// 25000 and polled by the caller (a page timer, or kvz).

#include "device/DeviceClient.h"

namespace kvz::device {

class TDeviceTransceiver : public TDeviceClient {
 public:
  explicit TDeviceTransceiver(uint16_t port = net::kUtilityPort, const TClientTimeouts& timeouts = {})
      : TDeviceClient(port, timeouts) {}

  // Each gives false, leaving CmdObj unset, when there is no engine or the datagram did not leave; on true
  // the caller polls CmdObj with the matching check until a final code (1, 3, 4), then destroys it.
  bool ASynCheckDevOnline(const std::string& IP, int DevAddr, std::unique_ptr<TUDPCmd>& CmdObj);
  bool AsynReboot(const std::string& IP, int DevAddr, std::unique_ptr<TUDPCmd>& CmdObj);
  bool AsynResetParam(const std::string& IP, int DevAddr, std::unique_ptr<TUDPCmd>& CmdObj, int Level);

  int CheckOnlineRet(TUDPCmd& CmdObj, bool& Online);
  int CheckRebootRet(TUDPCmd& CmdObj, int& RetCode, int& RestartTime);
  int CheckResetParamRet(TUDPCmd& CmdObj, int& RetCode);
};

}  // namespace kvz::device
