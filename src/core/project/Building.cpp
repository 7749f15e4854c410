/*
 * Reads and writes a building's number, name, object ID and brief through the project XML reader
 * and writer. The list finds a building by object ID, removes the first one with that ID, reports
 * whether a number or name is already used by another building, and inserts buildings in number
 * order.
 */
#include "Building.h"

#include "ProjectXml.h"

namespace kvz {

void TBuilding::LoadFromNode(pugi::xml_node element) {
  xml::TReader in(element);
  ID = in.Text("ID");
  BuildingNo = in.Text("No");
  Name = in.Text("Name");
  Brief = in.Text("Brief");
}

void TBuilding::SaveToNode(xml::TWriter& element) const {
  element.Text("ID", ID);
  element.Text("No", BuildingNo);
  element.Text("Name", Name);
  element.Text("Brief", Brief);
}

// The compare result is folded to its sign. For "10" against "2", '1' is less than '2', so the
// result is -1.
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

// Only the first building with this number is checked. If that building has `ID`, the result is
// false even when a later building shares the number.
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

void TBuildings::SaveToNode(xml::TWriter& element) const {
  xml::SaveItems(*this, element, "Building");
}

}  // namespace kvz
