/*
 * Builds fixture projects in memory for the project tests. Each Add helper creates one object,
 * fills only the fields the tests use, derives its ID from its numbers, hands ownership to the
 * owning list, and returns a reference into that list. Nodes and buildings go through Add, while
 * devices and resources go through SortAdd, so their final order depends on those list methods.
 */
#pragma once

// Small helpers that build fixture projects for the project tests.

#include <memory>
#include <string>

#include "project/ProjectData.h"

namespace kvz::test {

inline TIPNode& AddNode(TProject& project, int nodeID, TIPNodeType type, const std::string& name,
                        const std::string& input = "", const std::string& building = "") {
  auto node = std::make_unique<TIPNode>();
  node->ID = "N" + std::to_string(nodeID);
  node->NodeID = nodeID;
  node->SetIPNodeType(type);
  node->Name = name;
  node->Input = input;
  node->Building = building;
  node->IP = "10.0.0." + std::to_string(nodeID);
  // The returned reference points into the list, which now owns the node.
  return project.IPNodes.Add(std::move(node));
}

inline TBaseDeviceNode& AddDevice(TDeviceNodes& list, int nodeType, const std::string& addr,
                                  const std::string& input, const std::string& name,
                                  const std::string& id = "") {
  std::unique_ptr<TBaseDeviceNode> device = NewDeviceNode(nodeType);
  // The default ID joins address and input: address 01 with input 2 gives D012.
  device->ID = id.empty() ? "D" + addr + input : id;
  device->Addr = addr;
  device->Input = input;
  device->Name = name;
  return list.SortAdd(std::move(device));
}

inline TIMNode& AddMonitor(TIPNode& node, const std::string& addr, const std::string& input,
                           const std::string& name, const std::string& virtualAddr = "", int button = 0) {
  // The cast relies on NewDeviceNode(kNodeTypeIM) creating a TIMNode, and IMNodes() must be
  // non-null, so the node's type needs a monitor list.
  auto& monitor = static_cast<TIMNode&>(
      AddDevice(*node.IMNodes(), kNodeTypeIM, addr, input, name, node.ID + "-IM" + addr));
  monitor.VirtualAddr = virtualAddr;
  monitor.Btn_Num = button;
  return monitor;
}

inline TBuilding& AddBuilding(TProject& project, const std::string& id, const std::string& no,
                              const std::string& name) {
  auto building = std::make_unique<TBuilding>();
  building->ID = id;
  building->BuildingNo = no;
  building->Name = name;
  return project.Buildings.Add(std::move(building));
}

inline TVideoResource& AddResource(TIPNode& node, int resID, const std::string& name, bool enabled = true) {
  auto resource = std::make_unique<TVideoResource>();
  // Resource 16 on node N9 gets the ID N9-R16.
  resource->ID = node.ID + "-R" + std::to_string(resID);
  resource->ResID = resID;
  resource->Name = name;
  resource->Enabled = enabled;
  return node.VideoResources.SortAdd(std::move(resource));
}

// Lines joined by CR LF, as every table and name list is written.
inline std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  // There is no separator before the first line or after the last: {"a","b"} gives "a\r\nb", and
  // an empty list gives "".
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

}  // namespace kvz::test
