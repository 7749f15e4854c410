#pragma once

// The simulator: a set of device models and the protocol services that serve them. A service is one way
// of reaching the devices (the UDP command protocol; discovery plugs in as another service).

#include <memory>
#include <string>
#include <vector>

#include "sim/SimDevice.h"

namespace kvz::sim {

class TSimService {
 public:
  virtual ~TSimService() = default;
  // Starts serving the devices; false, with `error` naming the problem, when it cannot.
  virtual bool Start(const std::vector<std::shared_ptr<TSimDevice>>& devices, std::string& error) = 0;
  virtual void Stop() = 0;
};

class TSimulator {
 public:
  TSimulator() = default;
  ~TSimulator() { Stop(); }
  TSimulator(const TSimulator&) = delete;
  TSimulator& operator=(const TSimulator&) = delete;

  TSimDevice& AddDevice(TSimDeviceConfig config);
  void AddService(std::unique_ptr<TSimService> service);
  // Starts every service; on failure the ones already started are stopped again.
  bool Start(std::string& error);
  void Stop();

  TSimDevice* Device(const std::string& ip) const;
  const std::vector<std::shared_ptr<TSimDevice>>& Devices() const { return FDevices; }

 private:
  std::vector<std::shared_ptr<TSimDevice>> FDevices;
  std::vector<std::unique_ptr<TSimService>> FServices;
  bool FRunning = false;
};

}  // namespace kvz::sim
