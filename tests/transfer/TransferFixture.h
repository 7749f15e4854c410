#pragma once

// What the transfer tests share: simulated devices in this process on this suite's own loopback range
// 127.0.7.x (the tool on 127.0.7.<base>, devices from 127.0.7.<base+1>), all on one port that is free right
// now; short time-outs; a small project whose IP nodes are those devices; zip packages made with libzip.

#include <zip.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/MyUtilityUnit.h"
#include "common/ObjectID.h"
#include "device/FileTransceiver.h"
#include "device/ParamTransceiver.h"
#include "net/UdpSocket.h"
#include "project/Building.h"
#include "project/DeviceNode.h"
#include "project/IPNode.h"
#include "project/ProjectData.h"
#include "project/ProjectPlan.h"
#include "sim/CommandService.h"
#include "sim/SimConfig.h"

namespace kvz::testing {

inline const device::TClientTimeouts kFastTimeouts{150, 600, 600};

inline std::string LoopbackIP(int octet) {
  return "127.0.7." + std::to_string(octet);
}

// Devices served on one port; the tool's engines bind 127.0.7.<base>.
class TTransferSim {
 public:
  explicit TTransferSim(std::vector<sim::TSimDeviceConfig> devices, int base = 1, bool fixedPort = false)
      : FBase(base) {
    for (size_t i = 0; i < devices.size(); ++i) {
      if (devices[i].IP.empty()) devices[i].IP = DeviceIP(static_cast<int>(i) + 1);
      FSimulator.AddDevice(std::move(devices[i]));
    }
    FPort = fixedPort ? net::kFilePort : FreePort(static_cast<int>(devices.size()));
    FSimulator.AddService(std::make_unique<sim::TCommandService>(std::vector<uint16_t>{FPort}));
    std::string error;
    if (!FSimulator.Start(error)) throw std::runtime_error(error);
    net::TransferManager().SetBindAddress(*ParseIPv4(ToolIP()));
  }

  std::string ToolIP() const { return LoopbackIP(FBase); }
  std::string DeviceIP(int n) const { return LoopbackIP(FBase + n); }
  uint16_t Port() const { return FPort; }
  sim::TSimDevice& Device(int n) const { return *FSimulator.Device(DeviceIP(n)); }

  std::shared_ptr<device::TFileTransceiver> FileClient() const {
    auto client = std::make_shared<device::TFileTransceiver>(FPort, kFastTimeouts);
    if (!client->Open()) throw std::runtime_error("cannot open the file-transfer port");
    return client;
  }
  std::shared_ptr<device::TParamTransceiver> ParamClient() const {
    return std::make_shared<device::TParamTransceiver>(FPort, kFastTimeouts);
  }

  // How often the device received a request with this code (retransmissions included).
  int Received(int n, uint16_t code) const {
    int count = 0;
    for (const auto& [received, id] : Device(n).Received()) count += received == code ? 1 : 0;
    return count;
  }

 private:
  uint16_t FreePort(int devices) const {
    for (int attempt = 0; attempt < 50; ++attempt) {
      net::TUdpSocket probe;
      if (!probe.Open() || !probe.Bind(*ParseIPv4(ToolIP()), 0)) continue;
      uint16_t port = probe.LocalPort();
      bool free = true;
      for (int n = 1; n <= devices && free; ++n) free = net::CanBindUdpPort(*ParseIPv4(DeviceIP(n)), port);
      if (free) return port;
    }
    throw std::runtime_error("no free loopback port");
  }

  int FBase;
  uint16_t FPort = 0;
  sim::TSimulator FSimulator;
};

// A device described in the simulator's words; TTransferSim gives it its address.
inline sim::TSimDeviceConfig SimDevice(const std::string& words = "") {
  sim::TSimDeviceConfig device = sim::ParseDeviceDescription("0.0.0.0 " + words).front();
  device.IP.clear();
  return device;
}
inline std::vector<sim::TSimDeviceConfig> SimDevices(const std::vector<std::string>& words) {
  std::vector<sim::TSimDeviceConfig> devices;
  for (const std::string& word : words) devices.push_back(SimDevice(word));
  return devices;
}

// `units` door-station-and-indoor-monitor units in one building, each with one indoor monitor, then a
// guard unit; the k-th node of the list has the address of device k.
inline std::unique_ptr<TProject> SmallProject(const TTransferSim& sim, int units, bool unicode = false) {
  TNewProjectPlan plan;
  plan.Name = "Transfer";
  plan.GUCount = 1;
  plan.DSIMCount = units;
  plan.EnableUnicode = unicode;
  std::unique_ptr<TProject> project = GetProjectData(plan);
  auto building = std::make_unique<TBuilding>();
  building->ID = NewObjectID();
  building->BuildingNo = "1";
  building->Name = "North";
  const std::string buildingID = building->ID;
  project->Buildings.Add(std::move(building));
  int n = 0;
  for (TIPNode& node : project->IPNodes) {
    node.IP = sim.DeviceIP(++n);
    node.Input = std::to_string(100 + n);
    if (node.IPNodeType() != ipntDSandIM) continue;
    node.Building = buildingID;
    auto monitor = std::make_unique<TIMNode>();
    monitor->ID = NewObjectID();
    monitor->Addr = "01";
    monitor->Name = "Flat " + std::to_string(n);
    monitor->Input = "0" + std::to_string(n);
    node.IMNodes()->SortAdd(std::move(monitor));
  }
  return project;
}

// A zip archive of these entries (name, content), in this order.
inline TBytes MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(target);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("libzip cannot make an archive");
  for (const auto& [name, content] : entries) {
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
      throw std::runtime_error("libzip cannot add " + name);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("libzip cannot write the archive");
  zip_stat_t stat;
  zip_source_stat(target, &stat);
  TBytes bytes(stat.size, '\0');
  zip_source_open(target);
  zip_source_read(target, bytes.data(), bytes.size());
  zip_source_close(target);
  zip_source_free(target);
  zip_error_fini(&error);
  return bytes;
}

inline std::string UpgradeIni(const std::string& devType, const std::string& version) {
  return "[DEVICE TYPE]\r\n" + devType + "\r\n[FIREWARE VER]\r\n" + version + "\r\n";
}

// Waits up to `seconds` for `done`; false when it never came.
inline bool WaitFor(const std::function<bool()>& done, int seconds = 30) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace kvz::testing
