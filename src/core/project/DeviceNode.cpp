#include "DeviceNode.h"

#include "ProjectXml.h"
#include "common/CodePage.h"

namespace kvz {

void TBaseDeviceNode::LoadFromNode(pugi::xml_node element) {
  ID = xml::ReadText(element, "ID");
  Addr = xml::ReadOptionalText(element, "Addr");
  Name = xml::ReadText(element, "Name");
  Input = xml::ReadText(element, "Input");
  ViewID = xml::ReadOptionalText(element, "ViewID");
  Brief = xml::ReadText(element, "Brief");
  Uni_Name = xml::ReadOptionalText(element, "Uni_Name");
}

void TBaseDeviceNode::SaveToNode(pugi::xml_node element) const {
  xml::WriteText(element, "ID", ID);
  xml::WriteInt(element, "NodeType", FNodeType);
  xml::WriteText(element, "Addr", Addr);
  xml::WriteText(element, "Name", Name);
  xml::WriteText(element, "Input", Input);
  xml::WriteText(element, "ViewID", ViewID);
  xml::WriteText(element, "Brief", Brief);
  xml::WriteText(element, "Uni_Name", Uni_Name);
}

void TIMNode::LoadFromNode(pugi::xml_node element) {
  TBaseDeviceNode::LoadFromNode(element);
  VirtualAddr = xml::ReadOptionalText(element, "VirtualAddr");
  Btn_Num = xml::ReadOptionalInt(element, "Btn_Num", 0);
}

void TIMNode::SaveToNode(pugi::xml_node element) const {
  TBaseDeviceNode::SaveToNode(element);
  xml::WriteText(element, "VirtualAddr", VirtualAddr);
  xml::WriteInt(element, "Btn_Num", Btn_Num);
}

std::unique_ptr<TBaseDeviceNode> NewDeviceNode(int nodeType) {
  switch (nodeType) {
    case kNodeTypeCS:
      return std::make_unique<TCSNode>();
    case kNodeTypeDS:
      return std::make_unique<TDSNode>();
    case kNodeTypeIM:
      return std::make_unique<TIMNode>();
    default:
      return nullptr;
  }
}

int CompareAddr(const std::string& a, const std::string& b) {
  int order = ToCodePage(a).compare(ToCodePage(b));
  return (order > 0) - (order < 0);
}

TBaseDeviceNode* TDeviceNodes::GetNodeByID(const std::string& ID) const {
  return Find([&](const TBaseDeviceNode& node) { return node.ID == ID; });
}

TBaseDeviceNode* TDeviceNodes::GetNodeByAddr(const std::string& Addr) const {
  return Find([&](const TBaseDeviceNode& node) { return node.Addr == Addr; });
}

void TDeviceNodes::DeleteByAddr(const std::string& Addr) {
  DeleteFirst([&](const TBaseDeviceNode& node) { return node.Addr == Addr; });
}

TBaseDeviceNode& TDeviceNodes::SortAdd(std::unique_ptr<TBaseDeviceNode> Node) {
  return InsertSorted(std::move(Node), [](const TBaseDeviceNode& existing, const TBaseDeviceNode& added) {
    return CompareAddr(existing.Addr, added.Addr);
  });
}

void TDeviceNodes::LoadFromNode(pugi::xml_node element) {
  for (pugi::xml_node child : element.children()) {
    if (child.type() != pugi::node_element || !child.attribute("NodeType")) continue;
    // The list takes whichever device kind the file names; unknown kinds are passed over.
    std::unique_ptr<TBaseDeviceNode> node = NewDeviceNode(xml::ReadInt(child, "NodeType"));
    if (!node) continue;
    node->LoadFromNode(child);
    Add(std::move(node));
  }
}

void TDeviceNodes::SaveToNode(pugi::xml_node element) const {
  for (const TBaseDeviceNode& node : *this) node.SaveToNode(element.append_child("DeviceNode"));
}

}  // namespace kvz
