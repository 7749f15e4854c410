/*
 * Owns the device models and the services that serve them. Every service gets the same shared
 * device list when it starts. Start and Stop run the services in order, and FRunning tells Stop
 * whether there is anything to stop.
 */
#include "Simulator.h"

namespace kvz::sim {

TSimDevice& TSimulator::AddDevice(TSimDeviceConfig config) {
  FDevices.push_back(std::make_shared<TSimDevice>(std::move(config)));
  return *FDevices.back();
}

void TSimulator::AddService(std::unique_ptr<TSimService> service) {
  FServices.push_back(std::move(service));
}

bool TSimulator::Start(std::string& error) {
  // A running simulator is first stopped, so Start can be called again.
  Stop();
  for (auto& service : FServices) {
    if (!service->Start(FDevices, error)) {
      Stop();
      return false;
    }
    // Set after each successful start, so the Stop on a later failure stops the services already
    // started.
    FRunning = true;
  }
  // Also covers the case with no services at all.
  FRunning = true;
  return true;
}

void TSimulator::Stop() {
  if (!FRunning) return;
  for (auto& service : FServices) service->Stop();
  FRunning = false;
}

// A linear search: the first device with exactly that IP text, or null.
TSimDevice* TSimulator::Device(const std::string& ip) const {
  for (const auto& device : FDevices)
    if (device->Config().IP == ip) return device.get();
  return nullptr;
}

}  // namespace kvz::sim
