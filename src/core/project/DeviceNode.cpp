/*
 * Reads and writes the XML attributes shared by every device, plus the indoor monitor's extra
 * ones. It builds the right device kind from a NodeType code and orders devices by address as
 * code-page bytes. When the device list loads, it reads NodeType first to choose the class. Each
 * created device then reads its own attributes through its overridden LoadAttributes.
 */
#include "DeviceNode.h"

#include "ProjectXml.h"
#include "common/CodePage.h"

namespace kvz {

void TBaseDeviceNode::LoadFromNode(pugi::xml_node element) {
  xml::TReader in(element);
  LoadAttributes(in);
}

// Addr, ViewID and Uni_Name are optional on load. Every attribute is written by SaveToNode, even
// an empty one.
void TBaseDeviceNode::LoadAttributes(xml::TReader& in) {
  ID = in.Text("ID");
  Addr = in.OptionalText("Addr");
  Name = in.Text("Name");
  Input = in.Text("Input");
  ViewID = in.OptionalText("ViewID");
  Brief = in.Text("Brief");
  Uni_Name = in.OptionalText("Uni_Name");
}

// NodeType is written here but not read back by LoadAttributes. TDeviceNodes::LoadFromNode reads
// it first to pick the class.
void TBaseDeviceNode::SaveToNode(xml::TWriter& element) const {
  element.Text("ID", ID);
  element.Int("NodeType", SavedNodeType());
  element.Text("Addr", Addr);
  element.Text("Name", Name);
  element.Text("Input", Input);
  element.Text("ViewID", ViewID);
  element.Text("Brief", Brief);
  element.Text("Uni_Name", Uni_Name);
}

// The base attributes are read first, in the order SaveToNode writes them. A missing Btn_Num gives
// 0.
void TIMNode::LoadAttributes(xml::TReader& in) {
  TBaseDeviceNode::LoadAttributes(in);
  VirtualAddr = in.OptionalText("VirtualAddr");
  Btn_Num = in.OptionalInt("Btn_Num", 0);
}

void TIMNode::SaveToNode(xml::TWriter& element) const {
  TBaseDeviceNode::SaveToNode(element);
  element.Text("VirtualAddr", VirtualAddr);
  element.Int("Btn_Num", Btn_Num);
}

// Code 0 (an IP node) also yields nullptr, so a device list never holds an IP node.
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

// Both addresses are converted to the code page before a byte-wise compare, and the result is
// folded to its sign. For "02" against "10", '0' is less than '1', so the result is -1.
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

// Devices are appended with Add, not SortAdd, so the list keeps the file's order.
void TDeviceNodes::LoadFromNode(pugi::xml_node element) {
  for (pugi::xml_node child : element.children()) {
    if (child.type() != pugi::node_element || !child.attribute("NodeType")) continue;
    // The list takes whichever device kind the file names; unknown kinds are passed over.
    std::unique_ptr<TBaseDeviceNode> node = NewDeviceNode(xml::TReader(child).Int("NodeType"));
    if (!node) continue;
    node->LoadFromNode(child);
    Add(std::move(node));
  }
}

void TDeviceNodes::SaveToNode(xml::TWriter& element) const {
  xml::SaveItems(*this, element, "DeviceNode");
}

}  // namespace kvz
