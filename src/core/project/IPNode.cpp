#include "IPNode.h"

#include "ProjectXml.h"

namespace kvz {

namespace {

struct TListSlot {
  const char* ElementName;
  TDeviceNodes* (TIPNodeProperties::*List)() const;
};
constexpr TListSlot kListSlots[] = {{"CSNodes", &TIPNodeProperties::CSNodes},
                                    {"DSNodes", &TIPNodeProperties::DSNodes},
                                    {"IMNodes", &TIPNodeProperties::IMNodes}};

std::unique_ptr<TDeviceNodes> ListIf(bool wanted) {
  return wanted ? std::make_unique<TDeviceNodes>() : nullptr;
}

}  // namespace

TIPNodeProperties::TIPNodeProperties(bool hasCS, bool hasDS, bool hasIM)
    : FCSNodes(ListIf(hasCS)), FDSNodes(ListIf(hasDS)), FIMNodes(ListIf(hasIM)) {}

void TIPNodeProperties::LoadFromNode(pugi::xml_node element) {
  for (const TListSlot& slot : kListSlots) {
    TDeviceNodes* list = (this->*slot.List)();
    pugi::xml_node section = element.child(slot.ElementName);
    if (list != nullptr && section) list->LoadFromNode(section);
  }
}

void TIPNodeProperties::SaveToNode(pugi::xml_node element) const {
  for (const TListSlot& slot : kListSlots)
    if (TDeviceNodes* list = (this->*slot.List)()) list->SaveToNode(element.append_child(slot.ElementName));
}

std::unique_ptr<TIPNodeProperties> NewIPNodeProperties(TIPNodeType type) {
  switch (type) {
    case ipntGL:
      return std::make_unique<TIPNode_GLProperties>();
    case ipntCS:
      return std::make_unique<TIPNode_CSProperties>();
    case ipntDSandIM:
      return std::make_unique<TIPNode_DSIMProperties>();
    case ipntDS:
      return std::make_unique<TIPNode_DSProperties>();
    case IpntIM:
      return std::make_unique<TIPNode_IMProperties>();
    case ipntNone:
      break;
  }
  return nullptr;
}

void TIPNode::SetIPNodeType(TIPNodeType value) {
  if (value != FIPNodeType) FProperties.reset();
  FIPNodeType = value;
  if (!FProperties) FProperties = NewIPNodeProperties(value);
}

int TIPNode::DeviceCount() const {
  int count = 0;
  for (TDeviceNodes* list : {CSNodes(), DSNodes(), IMNodes()})
    if (list != nullptr) count += list->Count();
  return count;
}

void TIPNode::LoadFromNode(pugi::xml_node element) {
  TBaseDeviceNode::LoadFromNode(element);
  auto type = static_cast<TIPNodeType>(xml::ReadCode(element, "NodeType", IpntIM));
  IP = xml::ReadText(element, "IP");
  Mac = xml::ReadText(element, "Mac");
  Building = xml::ReadText(element, "Building");
  NodeID = xml::ReadInt(element, "NodeID");
  // Files of older versions have no extension mode: guard units had none, every other node 32.
  ExtendMode = static_cast<TIPNodeExtendMode>(
      xml::ReadOptionalCode(element, "ExtendMode", ipemExt_128, type == ipntGL ? ipemExt_None : ipemExt_32));
  Netmask = xml::ReadOptionalText(element, "NetMask");
  gateway = xml::ReadOptionalText(element, "Gateway");
  Serialno = xml::ReadOptionalText(element, "SerialNo");
  DevType = xml::ReadOptionalText(element, "DevType");
  Sip_Server = xml::ReadOptionalText(element, "Sip_Server");
  Sip_password = xml::ReadOptionalText(element, "Sip_password");
  Sip_Username = xml::ReadOptionalText(element, "Sip_UserName");
  Sip_Port = xml::ReadOptionalInt(element, "Sip_Port", 5060);

  FProperties.reset();
  SetIPNodeType(type);
  pugi::xml_node properties = element.child("Properties");
  if (properties && FProperties) FProperties->LoadFromNode(properties);
  VideoResources.Clear();
  if (pugi::xml_node resources = element.child("VideoResources")) VideoResources.LoadFromNode(resources);
}

void TIPNode::SaveToNode(pugi::xml_node element) const {
  TBaseDeviceNode::SaveToNode(element);
  // The base wrote its own device type code; an IP node's NodeType is its IP node type.
  element.attribute("NodeType").set_value(static_cast<int>(FIPNodeType));
  xml::WriteInt(element, "NodeID", NodeID);
  xml::WriteText(element, "IP", IP);
  xml::WriteText(element, "Mac", Mac);
  xml::WriteText(element, "Building", Building);
  xml::WriteInt(element, "ExtendMode", ExtendMode);
  xml::WriteText(element, "NetMask", Netmask);
  xml::WriteText(element, "Gateway", gateway);
  xml::WriteText(element, "SerialNo", Serialno);
  xml::WriteText(element, "DevType", DevType);
  xml::WriteText(element, "Sip_Server", Sip_Server);
  xml::WriteText(element, "Sip_password", Sip_password);
  xml::WriteText(element, "Sip_UserName", Sip_Username);
  xml::WriteInt(element, "Sip_Port", Sip_Port);
  if (FProperties) FProperties->SaveToNode(element.append_child("Properties"));
  VideoResources.SaveToNode(element.append_child("VideoResources"));
}

int TIPNodeCompare(const TIPNode& a, const TIPNode& b) {
  return (a.NodeID > b.NodeID) - (a.NodeID < b.NodeID);
}

TIPNode* TIPNodes::GetNodeByID(const std::string& ID) const {
  return Find([&](const TIPNode& node) { return node.ID == ID; });
}

TIPNode* TIPNodes::GetNodeByIP(const std::string& IP) const {
  return Find([&](const TIPNode& node) { return node.IP == IP; });
}

TIPNode* TIPNodes::GetNodeByNodeID(int NodeID) const {
  return Find([&](const TIPNode& node) { return node.NodeID == NodeID; });
}

void TIPNodes::DeleteByID(const std::string& ID) {
  DeleteFirst([&](const TIPNode& node) { return node.ID == ID; });
}

TIPNode& TIPNodes::SortAdd(std::unique_ptr<TIPNode> Node) {
  return InsertSorted(std::move(Node), TIPNodeCompare);
}

void TIPNodes::RemoveBuildingRef(const std::string& BuildingID) {
  for (TIPNode& node : *this)
    if (node.Building == BuildingID) node.Building.clear();
}

void TIPNodes::LoadFromNode(pugi::xml_node element) {
  xml::LoadItems<TIPNode>(*this, element);
}

void TIPNodes::SaveToNode(pugi::xml_node element) const {
  xml::SaveItems(*this, element, "IPNode");
}

}  // namespace kvz
