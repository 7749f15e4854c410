/*
 * Holds what the room-table and name-list pages share: the building scope taken from the reference
 * object, finding a row's node from its ID, kind and IP node columns, and passing the user's row
 * changes on through FOnChange.
 */
#include "views/tables/DeviceTableFrame.h"

namespace kvz::ui {

void TDeviceTableFrame::SetRefObj(const TRefObj& refObj) {
  TTableGridFrame::SetRefObj(refObj);
  const auto* building = std::get_if<TBuilding*>(&refObj);
  FScope.BuildingID = building != nullptr && *building != nullptr ? (*building)->ID : std::string();
}

void TDeviceTableFrame::UpdateNode(const std::string& ID, const std::string& kind, const std::string&) {
  // The row is found by the object ID alone, so the IP node ID is not needed.
  if (ListsKind(kind)) UpdateRecordOf(ID);
}

TBaseDeviceNode* TDeviceTableFrame::TargetOf(int recNo) const {
  return RowTarget(*FProject, RecordText(recNo, "ID"), RecordText(recNo, "NodeType"),
                   RecordText(recNo, "IPNodeID"));
}

void TDeviceTableFrame::RowChanged() {
  if (FOnChange) FOnChange(MQuery.AsString("ID"), MQuery.AsString("NodeType"), MQuery.AsString("IPNodeID"));
}

}  // namespace kvz::ui
