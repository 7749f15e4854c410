#include "sim/ProjectSite.h"

#include <charconv>
#include <filesystem>

#include "common/ConvertError.h"
#include "device/DeviceParamParse.h"
#include "library/Catalogues.h"
#include "library/LibraryError.h"
#include "library/ValueCodec.h"
#include "library/ViewManager.h"
#include "sim/SimConfig.h"
#include "transfer/FirmDownloader.h"

namespace kvz::sim {

namespace {

// The class of library views a device of this kind takes: the classes its station lists offer.
std::string ViewClassOf(const TBaseDeviceNode& device) {
  switch (device.NodeType()) {
    case kNodeTypeCS:
      return "CS";
    case kNodeTypeDS:
      return "DS";
    case kNodeTypeIM:
      return "IM";
    default:
      return static_cast<const TIPNode&>(device).IPNodeType() == ipntGL ? "GL" : "IPG";
  }
}

TViewFile* ViewOf(const TBaseDeviceNode& device, const TViewManager& library) {
  if (TViewFile* chosen = library.GetViewByID(device.ViewID)) return chosen;
  std::vector<TViewFile*> ofClass = library.GetViewListByClass(ViewClassOf(device));
  return ofClass.empty() ? nullptr : ofClass.front();
}

// The bytes a new device holds for an item: its display value in device form, or zeros of the data
// type's length where that value has no device form.
TBytes InitialBytes(const TBaseParam& item) {
  const std::string& display =
      item.ParamType == ptProperty && !item.Value.empty() ? item.Value : item.DefaultValue;
  try {
    TBytes bytes = EncodeValue(item.DataTypeID(), display);
    if (!bytes.empty()) return bytes;
  } catch (const EConvertError&) {
  }
  return TBytes(item.DPType.Entry != nullptr ? static_cast<size_t>(item.DPType.Entry->DataLen) : 0, '\0');
}

// Gives the device at `addr` the properties and parameters of its view's definition; returns the
// device type the view names, or empty text without a view.
std::string PlayDevice(TSimDeviceConfig& config, int addr, const TBaseDeviceNode& device,
                       const TViewManager& library) {
  TViewFile* view = ViewOf(device, library);
  if (view == nullptr) return {};
  const TDeviceDefine& define = view->DeviceView().Define();
  // Properties first: an ID both lists use answers with the property, as the property editor expects.
  for (const auto& property : define.Properties)
    config.Properties.try_emplace({addr, property->ID}, InitialBytes(*property));
  for (const auto& parameter : define.Parameters)
    config.Properties.try_emplace({addr, parameter->ID}, InitialBytes(*parameter));
  return view->DeviceType;
}

void PlayStations(TSimDeviceConfig& config, const TDeviceNodes* stations, int addrOffset,
                  const TViewManager& library) {
  if (stations == nullptr) return;
  for (const TBaseDeviceNode& station : *stations) {
    int number = 0;
    const char* end = station.Addr.data() + station.Addr.size();
    // An address that is not a number (a damaged file) has no device to play.
    if (station.Addr.empty() || std::from_chars(station.Addr.data(), end, number).ptr != end) continue;
    const int addr = number + addrOffset;
    config.Online.insert(addr);
    PlayDevice(config, addr, station, library);
  }
}

// Discovery finds the device with the node ID and network settings the project plans for it.
void AnnounceAsPlanned(TSimDiscoveryConfig& discovery, const TIPNode& node) {
  if (node.NodeID >= 0 && node.NodeID <= 0xFFFF) discovery.NodeID = static_cast<uint16_t>(node.NodeID);
  if (IsIPv4Text(node.Netmask)) discovery.Mask = node.Netmask;
  if (IsIPv4Text(node.gateway)) discovery.Gateway = node.gateway;
}

}  // namespace

std::vector<TSimDeviceConfig> ProjectSiteDevices(const TProject& project, TViewManager& library,
                                                 const std::vector<TSiteFirmware>& firmware) {
  std::vector<TSimDeviceConfig> devices;
  for (const TIPNode& node : project.IPNodes) {
    const std::optional<uint32_t> address = IsIPv4Text(node.IP) ? ParseIPv4(node.IP) : std::nullopt;
    if (!address) continue;
    TSimDeviceConfig config;
    config.IP = IPv4ToText(*address);
    const std::string devType = PlayDevice(config, device::kNodeSelfAddr, node, library);
    if (!devType.empty()) config.DevType = devType;
    PlayStations(config, node.CSNodes(), kStationAddrOffset, library);
    PlayStations(config, node.DSNodes(), kStationAddrOffset, library);
    PlayStations(config, node.IMNodes(), 0, library);
    for (const TSiteFirmware& package : firmware)
      if (package.DevType == config.DevType) config.UpgradeVersion = package.Version;
    AnnounceAsPlanned(config.Discovery, node);
    devices.push_back(std::move(config));
  }
  return devices;
}

TSiteFirmware ReadSiteFirmware(const std::string& packageFile) {
  const transfer::TFirmwareCheck package = transfer::CheckFirmwarePackage(packageFile);
  if (!package.Valid)
    throw TSimConfigError(packageFile + ": not a firmware package (" + package.Problem + ")");
  return {package.DevType, package.Version};
}

std::vector<TSimDeviceConfig> ReadProjectSite(const std::string& projectFile, const std::string& libFolder,
                                              const std::vector<TSiteFirmware>& firmware) {
  TViewManager library;
  library.LibFileName = (std::filesystem::path(libFolder) / "DevList.xml").string();
  TProject project;
  try {
    Catalogues().LoadFromFolder(libFolder);
    if (std::filesystem::exists(library.LibFileName)) library.LoadLib();
    std::string reason;
    if (!project.LoadFromFile(projectFile, &reason)) throw TSimConfigError(projectFile + ": " + reason);
  } catch (const ELibraryError& error) {
    throw TSimConfigError(error.what());
  } catch (const EConvertError& error) {
    throw TSimConfigError(error.what());
  }
  return ProjectSiteDevices(project, library, firmware);
}

}  // namespace kvz::sim
