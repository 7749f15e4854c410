#include "Building.h"

#include "ProjectXml.h"

namespace kvz {

void TBuilding::LoadFromNode(pugi::xml_node element) {
  ID = xml::ReadText(element, "ID");
  BuildingNo = xml::ReadText(element, "No");
  Name = xml::ReadText(element, "Name");
  Brief = xml::ReadText(element, "Brief");
}

void TBuilding::SaveToNode(pugi::xml_node element) const {
  xml::WriteText(element, "ID", ID);
  xml::WriteText(element, "No", BuildingNo);
  xml::WriteText(element, "Name", Name);
  xml::WriteText(element, "Brief", Brief);
}

int TBuildingCompare(const TBuilding& a, const TBuilding& b) {
  int order = a.BuildingNo.compare(b.BuildingNo);
  return (order > 0) - (order < 0);
}

TBuilding* TBuildings::GetByID(const std::string& ID) const {
  return Find([&](const TBuilding& building) { return building.ID == ID; });
}

void TBuildings::DeleteByID(const std::string& ID) {
  DeleteFirst([&](const TBuilding& building) { return building.ID == ID; });
}

bool TBuildings::CheckNo(const std::string& No, const std::string& ID) const {
  const TBuilding* first = Find([&](const TBuilding& building) { return building.BuildingNo == No; });
  return first != nullptr && first->ID != ID;
}

bool TBuildings::CheckName(const std::string& Name, const std::string& ID) const {
  const TBuilding* first = Find([&](const TBuilding& building) { return building.Name == Name; });
  return first != nullptr && first->ID != ID;
}

TBuilding& TBuildings::SortAdd(std::unique_ptr<TBuilding> Building) {
  return InsertSorted(std::move(Building), TBuildingCompare);
}

void TBuildings::LoadFromNode(pugi::xml_node element) {
  xml::LoadItems<TBuilding>(*this, element);
}

void TBuildings::SaveToNode(pugi::xml_node element) const {
  xml::SaveItems(*this, element, "Building");
}

}  // namespace kvz
