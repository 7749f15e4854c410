/*
 * Lists the project's room-table rows in a grid and marks each Input cell whose input another row
 * of the same building repeats. After every fill or posted edit, RowsChanged recounts
 * building-and-input keys into FInputUse. The Input column's Mark callback then asks InputCollides
 * for each record and returns the shared FCollisionMark when it collides.
 */
#include "views/tables/RoomTableFrame.h"

#include <QStyle>

#include "app/UiText.h"

namespace kvz::ui {

TRoomTableFrame::TRoomTableFrame(QWidget* parent) : TDeviceTableFrame(RoomTableFields(), true, parent) {
  setObjectName("RoomTableFrame");
  // The mark's colour and icon are fixed here; only its tip depends on the language and is set in
  // ApplyLanguage.
  FCollisionMark.Background = QColor(255, 214, 140);
  FCollisionMark.Icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
  ApplyLanguage();
}

void TRoomTableFrame::ApplyLanguage() {
  FCollisionMark.Tip = Tx("DM_TIP_InputCollides");
  TDeviceTableFrame::ApplyLanguage();
}

QString TRoomTableFrame::Caption() const {
  return Tx("DM_LABEL_RoomTable");
}

std::vector<TGridColumn> TRoomTableFrame::Columns() const {
  TGridColumn input{"Input", Tx("DM_LABEL_Input")};
  // The grid asks for marks per record, so they follow FInputUse as RowsChanged recomputes it; a
  // row with no collision gets no mark.
  input.Mark = [this](int recNo) -> std::optional<TCellMark> {
    if (!InputCollides(recNo)) return std::nullopt;
    return FCollisionMark;
  };
  return {{"NodeID", Tx("DM_LABEL_NodeID")},
          {"Name", Tx("DM_LABEL_Name")},
          input,
          {"DeviceRT",
           Tx("DM_LABEL_DeviceRT"),
           TColumnEditor::ceChoice,
           {{int32_t{drtCS}, Tx("DM_LABEL_CS")},
            {int32_t{drtDS}, Tx("DM_LABEL_DS")},
            {int32_t{drtIM}, Tx("DM_LABEL_IM")},
            {int32_t{drtGL}, Tx("DM_LABEL_GardUnit")}}},
          {"LogicAddr", Tx("DM_LABEL_LogicAddr")},
          {"VirtualAddr", Tx("DM_LABEL_VirtualAddr")}};
}

void TRoomTableFrame::FillRows() {
  FillRoomTable(MQuery, *FProject, FScope);
}

// Only a building's own room table can be ambiguous: nodes without a building are written into the
// project-wide table alone, where the node's input prefix tells their devices apart.
std::string TRoomTableFrame::InputKey(int recNo) const {
  const std::string building = RecordText(recNo, "Building");
  const std::string input = RecordText(recNo, "Input");
  // Rows missing a building or an input get no key, so they are never marked. Example: building
  // "B1" and input "101" give "B1", a line break, then "101".
  if (building.empty() || input.empty()) return {};
  return building + '\n' + input;
}

bool TRoomTableFrame::InputCollides(int recNo) const {
  const std::string key = InputKey(recNo);
  if (key.empty()) return false;
  const auto found = FInputUse.find(key);
  return found != FInputUse.end() && found->second > 1;
}

void TRoomTableFrame::RowsChanged() {
  FInputUse.clear();
  // Example: two rows of building B1 with input 101 bring that key's count to 2, and both are
  // marked; input 101 in building B2 counts separately.
  for (int recNo = 0; recNo < MQuery.RecordCount(); ++recNo) {
    const std::string key = InputKey(recNo);
    if (!key.empty()) ++FInputUse[key];
  }
  // Only the Input column shows these marks, so only it is redrawn.
  MGrid->Model().RefreshColumn("Input");
}

}  // namespace kvz::ui
