#pragma once

// Property read and write through the engine of port 25008: sent without blocking and polled by the
// caller, or, for the device type, as one blocking read.

#include <optional>

#include "common/MyUtilityUnit.h"
#include "device/DeviceClient.h"

namespace kvz::device {

class TParamTransceiver : public TDeviceClient {
 public:
  explicit TParamTransceiver(uint16_t port = net::kFilePort, const TClientTimeouts& timeouts = {})
      : TDeviceClient(port, timeouts) {}

  // Sends a read of NoOfElem bytes from StartIndex; true when it left (CmdObj is then the caller's).
  bool PropertyValueRead(const std::string& IP, int DeviceAddr, std::unique_ptr<TUDPCmd>& CmdObj,
                         int StartIndex, int NoOfElem, int PropertyID);
  // Sends Value (device bytes) as the property's data. False, with nothing sent, for a value longer
  // than 255 bytes, whose length the request could not carry.
  bool PropertyValueWrite(const std::string& IP, int DeviceAddr, std::unique_ptr<TUDPCmd>& CmdObj,
                          const TBytes& Value, int StartIndex, int PropertyID);

  // 0 waiting, 1 done (PropData holds the read bytes), 2 refused (ReturnCode tells the device's code),
  // 3 no reply, 4 no acknowledgement.
  int CheckPropertyReadRet(TUDPCmd& CmdObj, TBytes& PropData, int* ReturnCode = nullptr);
  int CheckPropertyWriteRet(TUDPCmd& CmdObj, int* ReturnCode = nullptr);

  // Blocking read of property 2: the device type, trimmed; empty when no reply came.
  std::string GetDevType(const std::string& IP, int DevAddr);
  // The same read; nothing when no read reply came (whatever its return code, which ReturnCode tells).
  std::optional<std::string> ReadDevType(const std::string& IP, int DevAddr, int* ReturnCode = nullptr);
  // True when the device answered the device-type read.
  bool CheckDevOnline(const std::string& IP, int DevAddr) { return ReadDevType(IP, DevAddr).has_value(); }
};

}  // namespace kvz::device
