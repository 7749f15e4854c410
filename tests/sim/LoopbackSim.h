#pragma once

// Simulated devices for tests, in-process on this test suite's own loopback range: the tool side on
// 127.0.4.1, devices from 127.0.4.2, all on one port that is free right now, so that test programs running
// at the same time never share a port.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/MyUtilityUnit.h"
#include "net/UdpSocket.h"
#include "sim/CommandService.h"
#include "sim/SimConfig.h"

namespace kvz::testing {

inline const std::string kToolIP = "127.0.4.1";

// The address of device n (1, 2, ...).
inline std::string DeviceIP(int n) {
  return "127.0.4." + std::to_string(1 + n);
}

// A port that the tool address and the first `devices` device addresses can all bind.
inline uint16_t FreeLoopbackPort(int devices) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    net::TUdpSocket probe;
    if (!probe.Open() || !probe.Bind(*ParseIPv4(kToolIP), 0)) continue;
    uint16_t port = probe.LocalPort();
    bool free = true;
    for (int n = 1; n <= devices && free; ++n) free = net::CanBindUdpPort(*ParseIPv4(DeviceIP(n)), port);
    if (free) return port;
  }
  throw std::runtime_error("no free loopback port");
}

// Devices described as kvz-devsim describes them ("127.0.4.2 ack-only@3003 ..."), served on one port.
class TLoopbackSim {
 public:
  explicit TLoopbackSim(const std::vector<std::string>& descriptions, int devicesToReserve = 8,
                        TClock& clock = SystemClock())
      : FPort(FreeLoopbackPort(devicesToReserve)) {
    for (const std::string& description : descriptions)
      for (auto& device : sim::ParseDeviceDescription(description)) FSimulator.AddDevice(std::move(device));
    FSimulator.AddService(std::make_unique<sim::TCommandService>(std::vector<uint16_t>{FPort}, clock));
    std::string error;
    if (!FSimulator.Start(error)) throw std::runtime_error(error);
  }
  uint16_t Port() const { return FPort; }
  sim::TSimDevice& Device(int n) { return *FSimulator.Device(DeviceIP(n)); }
  sim::TSimulator& Simulator() { return FSimulator; }

 private:
  uint16_t FPort;
  sim::TSimulator FSimulator;
};

}  // namespace kvz::testing
