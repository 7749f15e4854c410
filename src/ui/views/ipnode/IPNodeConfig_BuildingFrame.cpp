#include "views/ipnode/IPNodeConfig_BuildingFrame.h"

#include "app/UiText.h"

namespace kvz::ui {

TIPNodeConfig_BuildingFrame::TIPNodeConfig_BuildingFrame(QWidget* parent)
    : TIPNodeGridFrame(TIPNodeGridVariant::Building, parent) {
  setObjectName("IPNodeConfig_BuildingFrame");
  ApplyLanguage();
}

void TIPNodeConfig_BuildingFrame::SetRefObj(const TRefObj& refObj) {
  TIPNodeGridFrame::SetRefObj(refObj);
  const auto* building = std::get_if<TBuilding*>(&refObj);
  SetBuilding(building != nullptr ? *building : nullptr);
}

bool TIPNodeConfig_BuildingFrame::ShowsNode(const TIPNode& node) const {
  return FBuilding != nullptr && node.Building == FBuilding->ID;
}

std::vector<TGridColumn> TIPNodeConfig_BuildingFrame::Columns() const {
  return {{"NodeID", Tx("DM_LABEL_NodeID")},
          {"IP", Tx("DM_LABEL_IP")},
          {"NodeName", Tx("DM_LABEL_Name")},
          {"Uni_Name", Tx("DM_LABEL_DSUniName")},
          {"NodeType", Tx("DM_LABEL_NodeType"), TColumnEditor::ceChoice, NodeTypeChoices()},
          {"ViewID", Tx("DM_LABEL_DevType"), TColumnEditor::ceChoice, ViewChoices()},
          {"Input", Tx("DM_LABEL_Input")},
          {"State", Tx("DM_LABEL_State"), TColumnEditor::ceState, StateChoices()},
          {"ExtendMode", Tx("DM_LABEL_ExtendMode"), TColumnEditor::ceChoice, ExtendModeChoices()},
          {"MacAddr", Tx("DM_LABEL_MacAddr")},
          {"Brief", Tx("DM_LABEL_Brief")}};
}

void TIPNodeConfig_BuildingFrame::NewRecord() {
  TIPNodeGridFrame::NewRecord();
  if (FBuilding != nullptr) MQuery.SetValue("Building", FBuilding->ID);
}

// A node made here has no address settings and no SIP account yet.
TIPNode& TIPNodeConfig_BuildingFrame::InsertNode() {
  TIPNode& node = TIPNodeGridFrame::InsertNode();
  node.Sip_Port = 0;
  return node;
}

std::vector<device::TOnlineTarget> TIPNodeConfig_BuildingFrame::CheckTargets() const {
  std::vector<device::TOnlineTarget> targets;
  if (FProject == nullptr) return targets;
  for (const TIPNode& node : FProject->IPNodes)
    if (ShowsNode(node)) targets.push_back({node.ID, node.IP, 0});
  return targets;
}

// The state reaches the node too and is reported to the building page. It is written without the checks
// of a user's edit, so a row the user left invalid cannot stop the check.
void TIPNodeConfig_BuildingFrame::WriteCheckResult(int recNo, TIPNodeRowState state) {
  SetRowState(recNo, state);
  TIPNode* node = NodeOfRecord(recNo);
  if (node == nullptr) return;
  node->State = state == rsOnline ? dsOnline : dsOffline;
  if (FReports.OnUpdateIPNode) FReports.OnUpdateIPNode(*node);
}

}  // namespace kvz::ui
