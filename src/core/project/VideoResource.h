#pragma once

// The video sources an IP node offers or maps, and their list.

#include <cstdint>
#include <memory>
#include <string>

#include "OwnedList.h"
#include "ProjectXml.h"

namespace kvz {

enum TResType : uint8_t { rtNone = 0, rtCS = 1, rtDS = 2, rtCAM = 3, rtQSW = 4 };
enum TResProp : uint8_t { rpNone = 0, rpPrivate = 1, rpPublic = 2, rpMap = 3 };

class TVideoResource {
 public:
  void LoadFromNode(pugi::xml_node element);
  void SaveToNode(xml::TWriter& element) const;
  // Takes the mapping away: disabled, no mapped node or resource, not shared.
  void Unmap();

  std::string Name;
  TResProp ResProp = rpNone;
  int ResID = 0;
  std::string ID;
  std::string MapResID;   // object ID of the video resource this one maps to
  std::string MapNodeID;  // object ID of the IP node that owns it
  TResType ResType = rtNone;
  bool Enabled = false;
};

class TVideoResources : public TOwnedList<TVideoResource> {
 public:
  // An IP node holds at most this many; further ones in a file are ignored.
  static constexpr int kMaxPerNode = 24;

  TVideoResource* FindByID(const std::string& ID) const;
  TVideoResource* FindByResID(int ResID) const;
  // Disables the first resource with that number and stops sharing it; its mapping stays.
  void DisableByResID(int ResID);
  void RemoveMapRef(const std::string& NodeID, const std::string& ResID);
  void RemoveMapIPRef(const std::string& NodeID);
  TVideoResource& SortAdd(std::unique_ptr<TVideoResource> VRes);

  void LoadFromNode(pugi::xml_node element);
  void SaveToNode(xml::TWriter& element) const;
};

}  // namespace kvz
