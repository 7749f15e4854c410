#pragma once

// Devices of the model: the base every device shares (IP nodes included), the common station, door
// station and indoor monitor behind an IP node, and their list.

#include <cstdint>
#include <memory>
#include <string>

#include "OwnedList.h"
#include "ProjectXml.h"

namespace kvz {

// Run-time online state found by the last check; never saved.
enum TDeviceState : uint8_t { dsUnknown = 0, dsOnline = 1, dsOffline = 2 };

// Device node type codes (the NodeType attribute of a device in the project file).
enum : uint8_t { kNodeTypeIPNode = 0, kNodeTypeCS = 1, kNodeTypeDS = 2, kNodeTypeIM = 3 };

// Door stations and common stations are addressed behind their IP node as their number plus this, indoor
// monitors as their number itself.
inline constexpr int kStationAddrOffset = 319;

class TBaseDeviceNode {
 public:
  explicit TBaseDeviceNode(uint8_t nodeType) : FNodeType(nodeType) {}
  virtual ~TBaseDeviceNode() = default;
  TBaseDeviceNode(const TBaseDeviceNode&) = delete;
  TBaseDeviceNode& operator=(const TBaseDeviceNode&) = delete;

  virtual void LoadFromNode(pugi::xml_node element);
  virtual void SaveToNode(xml::TWriter& element) const;

  uint8_t NodeType() const { return FNodeType; }

  std::string ID;
  std::string Addr;  // zero-padded decimal text, for example "01"; empty for an IP node
  std::string Name;
  std::string Brief;
  TDeviceState State = dsUnknown;
  std::string ViewID;
  std::string Input;
  std::string Uni_Name;

 protected:
  // Reads this device's attributes through one reader, in the order they are written.
  virtual void LoadAttributes(xml::TReader& in);
  // The NodeType attribute in the project file.
  virtual int SavedNodeType() const { return FNodeType; }

  const uint8_t FNodeType;
};

class TCSNode : public TBaseDeviceNode {
 public:
  TCSNode() : TBaseDeviceNode(kNodeTypeCS) {}
};

class TDSNode : public TBaseDeviceNode {
 public:
  TDSNode() : TBaseDeviceNode(kNodeTypeDS) {}
};

class TIMNode : public TBaseDeviceNode {
 public:
  TIMNode() : TBaseDeviceNode(kNodeTypeIM) {}
  void SaveToNode(xml::TWriter& element) const override;

  std::string VirtualAddr;  // empty, or the decimal NodeID of the IP node this monitor is a virtual device of
  int Btn_Num = 0;

 protected:
  void LoadAttributes(xml::TReader& in) override;
};

// A new device of the given type code (1, 2, 3), or nullptr for any other code.
std::unique_ptr<TBaseDeviceNode> NewDeviceNode(int nodeType);

// Byte-wise order of two addresses in the code page (-1, 0, 1): "02" before "10".
int CompareAddr(const std::string& a, const std::string& b);

class TDeviceNodes : public TOwnedList<TBaseDeviceNode> {
 public:
  TBaseDeviceNode* GetNodeByID(const std::string& ID) const;
  TBaseDeviceNode* GetNodeByAddr(const std::string& Addr) const;
  void DeleteByAddr(const std::string& Addr);
  // Keeps the list in ascending Addr order; equal addresses stay in the order they were added.
  TBaseDeviceNode& SortAdd(std::unique_ptr<TBaseDeviceNode> Node);

  void LoadFromNode(pugi::xml_node element);
  void SaveToNode(xml::TWriter& element) const;
};

}  // namespace kvz
