#pragma once

// The buildings of an installation; IP nodes refer to them by object ID.

#include <memory>
#include <string>

#include "OwnedList.h"
#include "ProjectXml.h"

namespace kvz {

class TBuilding {
 public:
  void LoadFromNode(pugi::xml_node element);
  void SaveToNode(xml::TWriter& element) const;

  std::string BuildingNo;  // shown as "No."
  std::string Name;
  std::string ID;
  std::string Brief;
};

// Orders two buildings by number, ordinal and case-sensitive (-1, 0, 1): "10" before "2".
int TBuildingCompare(const TBuilding& a, const TBuilding& b);

class TBuildings : public TOwnedList<TBuilding> {
 public:
  TBuilding* GetByID(const std::string& ID) const;
  void DeleteByID(const std::string& ID);
  // True when the number (name) is taken by a building other than the one with object ID `ID`.
  bool CheckNo(const std::string& No, const std::string& ID) const;
  bool CheckName(const std::string& Name, const std::string& ID) const;
  TBuilding& SortAdd(std::unique_ptr<TBuilding> Building);

  void LoadFromNode(pugi::xml_node element);
  void SaveToNode(xml::TWriter& element) const;
};

}  // namespace kvz
