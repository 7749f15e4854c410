/*
 * Reads and writes IP nodes and their type-specific device lists as XML, and looks nodes up in the
 * project's list. A node's type decides which holder of device lists it owns: SetIPNodeType swaps
 * the holder, and LoadFromNode reads the attributes first, then sets the type, then fills the
 * holder from the Properties child. That way only the lists of the type the file names are read.
 * The holder walks one table of element names paired with accessor members, so load and save both
 * handle CSNodes, DSNodes and IMNodes in that order and skip any list the type lacks.
 */
#include "IPNode.h"

#include "ProjectXml.h"

namespace kvz {

namespace {

// Pairs an XML element name with the accessor of the matching list, so load and save share one
// loop over kListSlots.
struct TListSlot {
  const char* ElementName;
  TDeviceNodes* (TIPNodeProperties::*List)() const;
};
constexpr TListSlot kListSlots[] = {{"CSNodes", &TIPNodeProperties::CSNodes},
                                    {"DSNodes", &TIPNodeProperties::DSNodes},
                                    {"IMNodes", &TIPNodeProperties::IMNodes}};

// An unwanted list stays null, and the accessors then return nullptr, which the load and save
// loops skip.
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
    // A section in the file for a list this type lacks is ignored, and a missing section leaves
    // the list as constructed, empty.
    if (list != nullptr && section) list->LoadFromNode(section);
  }
}

void TIPNodeProperties::SaveToNode(xml::TWriter& element) const {
  for (const TListSlot& slot : kListSlots)
    if (TDeviceNodes* list = (this->*slot.List)()) element.Child(slot.ElementName, *list);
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
  // ipntNone has no holder, so Properties() and all three list accessors give nullptr for such a
  // node.
  return nullptr;
}

void TIPNode::SetIPNodeType(TIPNodeType value) {
  // Only a different type drops the holder. The check on the next line then rebuilds a holder
  // whenever none exists, including after LoadFromNode has reset it for an unchanged type.
  if (value != FIPNodeType) FProperties.reset();
  FIPNodeType = value;
  if (!FProperties) FProperties = NewIPNodeProperties(value);
}

int TIPNode::DeviceCount() const {
  int count = 0;
  // Absent lists count as zero; a DS-and-IM node with 3 door stations and 2 monitors gives 5.
  for (TDeviceNodes* list : {CSNodes(), DSNodes(), IMNodes()})
    if (list != nullptr) count += list->Count();
  return count;
}

void TIPNode::LoadFromNode(pugi::xml_node element) {
  xml::TReader in(element);
  LoadAttributes(in);
  auto type = static_cast<TIPNodeType>(in.Code("NodeType", IpntIM));
  IP = in.Text("IP");
  Mac = in.Text("Mac");
  Building = in.Text("Building");
  NodeID = in.Int("NodeID");
  // Files of older versions have no extension mode: guard units had none, every other node 32.
  ExtendMode = static_cast<TIPNodeExtendMode>(
      in.OptionalCode("ExtendMode", ipemExt_128, type == ipntGL ? ipemExt_None : ipemExt_32));
  Netmask = in.OptionalText("NetMask");
  gateway = in.OptionalText("Gateway");
  Serialno = in.OptionalText("SerialNo");
  DevType = in.OptionalText("DevType");
  Sip_Server = in.OptionalText("Sip_Server");
  Sip_password = in.OptionalText("Sip_password");
  Sip_Username = in.OptionalText("Sip_UserName");
  Sip_Port = in.OptionalInt("Sip_Port", 5060);

  // The reset makes SetIPNodeType build a fresh, empty holder even when the type is unchanged, so
  // no devices from before the load survive.
  FProperties.reset();
  SetIPNodeType(type);
  pugi::xml_node properties = element.child("Properties");
  if (properties && FProperties) FProperties->LoadFromNode(properties);
  // Without clearing, a reload would add to the resources already held; a missing element leaves
  // the list empty.
  VideoResources.Clear();
  if (pugi::xml_node resources = element.child("VideoResources")) VideoResources.LoadFromNode(resources);
}

void TIPNode::SaveToNode(xml::TWriter& element) const {
  TBaseDeviceNode::SaveToNode(element);
  element.Int("NodeID", NodeID);
  element.Text("IP", IP);
  element.Text("Mac", Mac);
  element.Text("Building", Building);
  element.Int("ExtendMode", ExtendMode);
  element.Text("NetMask", Netmask);
  element.Text("Gateway", gateway);
  element.Text("SerialNo", Serialno);
  element.Text("DevType", DevType);
  element.Text("Sip_Server", Sip_Server);
  element.Text("Sip_password", Sip_password);
  element.Text("Sip_UserName", Sip_Username);
  element.Int("Sip_Port", Sip_Port);
  // A node of type ipntNone writes no Properties element, and on load it gets no holder anyway.
  if (FProperties) element.Child("Properties", *FProperties);
  element.Child("VideoResources", VideoResources);
}

int TIPNodeCompare(const TIPNode& a, const TIPNode& b) {
  // Comparing instead of subtracting keeps the result at -1, 0 or 1 without any risk of overflow;
  // NodeID 3 against 7 gives 0 - 1 = -1.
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

// A node whose NodeID equals existing ones goes after them, so nodes with the same NodeID keep
// their order of adding.
TIPNode& TIPNodes::SortAdd(std::unique_ptr<TIPNode> Node) {
  return InsertSorted(std::move(Node), TIPNodeCompare);
}

// Nodes of a deleted building are kept and only lose their building reference.
void TIPNodes::RemoveBuildingRef(const std::string& BuildingID) {
  for (TIPNode& node : *this)
    if (node.Building == BuildingID) node.Building.clear();
}

void TIPNodes::LoadFromNode(pugi::xml_node element) {
  xml::LoadItems<TIPNode>(*this, element);
}

void TIPNodes::SaveToNode(xml::TWriter& element) const {
  xml::SaveItems(*this, element, "IPNode");
}

}  // namespace kvz
