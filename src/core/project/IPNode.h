#pragma once

// IP nodes: the devices with an IP address of their own, the per-type holders of the devices behind
// them, and the project's list of IP nodes.

#include <cstdint>
#include <memory>
#include <string>

#include "DeviceNode.h"
#include "OwnedList.h"
#include "ProjectXml.h"
#include "VideoResource.h"

namespace kvz {

enum TIPNodeType : uint8_t { ipntNone = 0, ipntGL = 1, ipntCS = 2, ipntDSandIM = 3, ipntDS = 4, IpntIM = 5 };
enum TIPNodeExtendMode : uint8_t { ipemExt_None = 0, ipemExt_32 = 1, ipemExt_128 = 2 };

// Owns the device lists that belong to one IP node type; a list the type does not have is absent.
class TIPNodeProperties {
 public:
  virtual ~TIPNodeProperties() = default;
  TIPNodeProperties(const TIPNodeProperties&) = delete;
  TIPNodeProperties& operator=(const TIPNodeProperties&) = delete;

  // Reads each list element of this holder found among the children of `element`.
  virtual void LoadFromNode(pugi::xml_node element);
  // Writes the owned lists, CSNodes, DSNodes, IMNodes, in that order.
  virtual void SaveToNode(xml::TWriter& element) const;

  TDeviceNodes* CSNodes() const { return FCSNodes.get(); }
  TDeviceNodes* DSNodes() const { return FDSNodes.get(); }
  TDeviceNodes* IMNodes() const { return FIMNodes.get(); }

 protected:
  TIPNodeProperties(bool hasCS, bool hasDS, bool hasIM);

 private:
  std::unique_ptr<TDeviceNodes> FCSNodes, FDSNodes, FIMNodes;
};

class TIPNode_GLProperties : public TIPNodeProperties {
 public:
  TIPNode_GLProperties() : TIPNodeProperties(false, false, false) {}
};
class TIPNode_CSProperties : public TIPNodeProperties {
 public:
  TIPNode_CSProperties() : TIPNodeProperties(true, false, false) {}
};
class TIPNode_DSIMProperties : public TIPNodeProperties {
 public:
  TIPNode_DSIMProperties() : TIPNodeProperties(false, true, true) {}
};
class TIPNode_DSProperties : public TIPNodeProperties {
 public:
  TIPNode_DSProperties() : TIPNodeProperties(false, true, false) {}
};
class TIPNode_IMProperties : public TIPNodeProperties {
 public:
  TIPNode_IMProperties() : TIPNodeProperties(false, false, true) {}
};

class TIPNode : public TBaseDeviceNode {
 public:
  TIPNode() : TBaseDeviceNode(kNodeTypeIPNode) {}

  void LoadFromNode(pugi::xml_node element) override;
  void SaveToNode(xml::TWriter& element) const override;

  TIPNodeType IPNodeType() const { return FIPNodeType; }
  // A different type destroys the holder with all its devices and creates the new type's empty holder;
  // setting the same type again keeps them.
  void SetIPNodeType(TIPNodeType value);
  // Absent (nullptr) while the type is ipntNone.
  TIPNodeProperties* Properties() const { return FProperties.get(); }

  // The node's device lists, nullptr where its type has none.
  TDeviceNodes* CSNodes() const { return FProperties ? FProperties->CSNodes() : nullptr; }
  TDeviceNodes* DSNodes() const { return FProperties ? FProperties->DSNodes() : nullptr; }
  TDeviceNodes* IMNodes() const { return FProperties ? FProperties->IMNodes() : nullptr; }
  // All devices behind the node.
  int DeviceCount() const;

  std::string IP;
  std::string Mac;
  std::string Building;  // object ID of the building, or empty
  TVideoResources VideoResources;
  int NodeID = 0;
  TIPNodeExtendMode ExtendMode = ipemExt_None;
  std::string DevType;
  std::string Serialno;
  std::string Netmask;
  std::string gateway;
  std::string Sip_Username;
  std::string Sip_Server;
  int Sip_Port = 5060;
  std::string Sip_password;

 protected:
  // An IP node's NodeType attribute holds its IP node type.
  int SavedNodeType() const override { return FIPNodeType; }

 private:
  TIPNodeType FIPNodeType = ipntNone;
  std::unique_ptr<TIPNodeProperties> FProperties;
};

// The holder that belongs to a node type; nullptr for ipntNone.
std::unique_ptr<TIPNodeProperties> NewIPNodeProperties(TIPNodeType type);

// Orders two IP nodes by NodeID (-1, 0, 1).
int TIPNodeCompare(const TIPNode& a, const TIPNode& b);

class TIPNodes : public TOwnedList<TIPNode> {
 public:
  TIPNode* GetNodeByID(const std::string& ID) const;
  TIPNode* GetNodeByIP(const std::string& IP) const;
  TIPNode* GetNodeByNodeID(int NodeID) const;
  void DeleteByID(const std::string& ID);
  TIPNode& SortAdd(std::unique_ptr<TIPNode> Node);
  void RemoveBuildingRef(const std::string& BuildingID);

  void LoadFromNode(pugi::xml_node element);
  void SaveToNode(xml::TWriter& element) const;
};

}  // namespace kvz
