/*
 * Builds the benchmarks' large project in memory, the same on every call: 200 buildings, then 500
 * IP nodes whose type follows their number. Each node gets its devices, four cameras and, on every
 * tenth node, a value store. One serial counter runs through every AddDevices call, so device IDs
 * stay unique across nodes and lists. The devices left over after the common and door stations'
 * fixed lists are spread over the unit nodes.
 */
#include "LargeProject.h"

#include "common/MyUtilityUnit.h"

namespace kvz::bench {

namespace {

constexpr int kGuardUnits = 4, kCommonStations = 12, kDoorStations = 6;
constexpr int kCSDevices = 8, kDSDevices = 16, kUnitDoorStations = 4;

// The kind keeps four ID series apart: 1 for buildings, 2 for devices, 3 for nodes and 4 for video
// resources. The same number in two kinds still gives two different IDs.
std::string Hex32(int kind, int number) {
  return ZeroPad(kind, 8) + ZeroPad(number, 24);  // unique, 32 digits like a real object ID
}

TIPNodeType TypeOfNode(int nodeID) {
  // Nodes 1-4 are guard units, 5-16 common stations and 17-22 door stations. From node 23 on, even
  // numbers are door-station-and-monitor units and odd numbers are monitor nodes.
  if (nodeID <= kGuardUnits) return ipntGL;
  if (nodeID <= kGuardUnits + kCommonStations) return ipntCS;
  if (nodeID <= kGuardUnits + kCommonStations + kDoorStations) return ipntDS;
  return nodeID % 2 == 0 ? ipntDSandIM : IpntIM;
}

void AddDevices(TIPNode& node, TDeviceNodes& list, int nodeType, int count, int& serial) {
  for (int k = 1; k <= count; ++k) {
    std::unique_ptr<TBaseDeviceNode> device = NewDeviceNode(nodeType);
    device->ID = Hex32(2, ++serial);
    device->Addr = ZeroPad(k, 3);
    device->Input = ZeroPad(k, 3);
    // Every fiftieth name carries a non-ASCII word, so the text paths meet multi-byte characters.
    device->Name =
        (k % 50 == 0 ? "Caf\xC3\xA9 " : "Flat ") + std::to_string(node.NodeID) + "-" + std::to_string(k);
    if (auto* monitor = dynamic_cast<TIMNode*>(device.get())) {
      // Button numbers cycle 1, 2, 3, 0.
      monitor->Btn_Num = k % 4;
      // A virtual device of the previous node, which stands in the same building.
      if (k % 10 == 0) monitor->VirtualAddr = std::to_string(node.NodeID - 2);
    }
    list.Add(std::move(device));
  }
}

}  // namespace

std::unique_ptr<TProject> MakeLargeProject() {
  auto project = std::make_unique<TProject>();
  project->Name = "Large site";
  for (int b = 1; b <= kLargeBuildings; ++b) {
    auto building = std::make_unique<TBuilding>();
    building->ID = Hex32(1, b);
    building->BuildingNo = ZeroPad(b, 3);
    building->Name = "Building " + std::to_string(b);
    project->Buildings.Add(std::move(building));
  }

  const int firstUnit = kGuardUnits + kCommonStations + kDoorStations + 1;
  const int unitCount = kLargeNodes - firstUnit + 1;
  // 64,000 less 12×8 and 6×16 leaves 63,808 devices for the 478 units, nodes 23 to 500.
  const int unitDevices = kLargeDevices - kCommonStations * kCSDevices - kDoorStations * kDSDevices;
  int serial = 0;
  for (int nodeID = 1; nodeID <= kLargeNodes; ++nodeID) {
    auto node = std::make_unique<TIPNode>();
    node->ID = Hex32(3, nodeID);
    node->NodeID = nodeID;
    node->SetIPNodeType(TypeOfNode(nodeID));
    node->Name = "Node " + std::to_string(nodeID);
    node->Input = std::to_string(nodeID);
    node->IP = "10." + std::to_string(nodeID / 250) + "." + std::to_string(nodeID % 250) + ".1";
    node->Netmask = "255.0.0.0";
    node->gateway = "10.255.255.254";
    node->ExtendMode = ipemExt_32;
    // Two or three neighbouring nodes share a building.
    node->Building = Hex32(1, (nodeID - 1) * kLargeBuildings / kLargeNodes + 1);
    if (TDeviceNodes* list = node->CSNodes()) AddDevices(*node, *list, kNodeTypeCS, kCSDevices, serial);
    if (node->IPNodeType() == ipntDS) AddDevices(*node, *node->DSNodes(), kNodeTypeDS, kDSDevices, serial);
    if (nodeID >= firstUnit) {
      int unit = nodeID - firstUnit;
      // 63,808 / 478 is 133 with remainder 234, so units 0-233 get 134 devices and the rest get
      // 133, which sums exactly.
      int devices = unitDevices / unitCount + (unit < unitDevices % unitCount ? 1 : 0);
      if (node->IPNodeType() == ipntDSandIM) {
        AddDevices(*node, *node->DSNodes(), kNodeTypeDS, kUnitDoorStations, serial);
        // The four door stations count within the unit's share.
        devices -= kUnitDoorStations;
      }
      AddDevices(*node, *node->IMNodes(), kNodeTypeIM, devices, serial);
    }
    for (int r = 1; r <= 4; ++r) {
      auto resource = std::make_unique<TVideoResource>();
      resource->ID = Hex32(4, nodeID * 10 + r);
      resource->ResID = r;
      resource->Name = "Camera " + std::to_string(r);
      resource->ResType = rtCAM;
      // Each node's fourth camera maps to camera 1 of the node before it; node 1 has no node
      // before it, so its fourth camera stays public.
      resource->ResProp = r == 4 && nodeID > 1 ? rpMap : rpPublic;
      resource->Enabled = true;
      if (resource->ResProp == rpMap) {
        resource->MapNodeID = Hex32(3, nodeID - 1);
        resource->MapResID = Hex32(4, (nodeID - 1) * 10 + 1);
      }
      node->VideoResources.Add(std::move(resource));
    }
    if (nodeID % 10 == 0) {
      TDeviceValueStore& store = project->ValueStoreManager.CreateNew(node->ID);
      // Parameters 1 to 5 get the values 7, 14, 21, 28 and 35.
      for (int id = 1; id <= 5; ++id) store.ParamValues.SetValueByID(id, std::to_string(id * 7));
    }
    project->IPNodes.Add(std::move(node));
  }
  return project;
}

}  // namespace kvz::bench
