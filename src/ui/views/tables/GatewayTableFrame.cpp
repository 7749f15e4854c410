/*
 * Gateway-table page built on the table grid: FillGatewayTable fills the rows from the project,
 * and a row maps back to its IP node through its ID field. User edits go to the hosting page as
 * that ID through FOnChange. The device type column is a choice editor built from the view
 * library.
 */
#include "views/tables/GatewayTableFrame.h"

#include "app/DeviceLibrary.h"
#include "app/UiText.h"
#include "views/tables/TableRows.h"

namespace kvz::ui {

TGatewayTableFrame::TGatewayTableFrame(QWidget* parent)
    : TTableGridFrame(GatewayTableFields(), false, parent) {
  setObjectName("GatewayTableFrame");
  ApplyLanguage();
}

QString TGatewayTableFrame::Caption() const {
  return Tx("DM_LABEL_GatewayTable");
}

// The device type shows every view of the library, whatever the node's class.
std::vector<TGridColumn> TGatewayTableFrame::Columns() const {
  std::vector<TGridChoice> views;
  for (const TViewChoice& view : GetAllViewChoiceList(ViewLibrary()))
    views.emplace_back(view.Value, QString::fromStdString(view.Caption));
  return {{"NodeID", Tx("DM_LABEL_NodeID")},
          {"IP", Tx("DM_LABEL_IP")},
          {"Name", Tx("DM_LABEL_Name")},
          {"ViewID", Tx("DM_LABEL_DevType"), TColumnEditor::ceChoice, std::move(views)},
          {"Input", Tx("DM_LABEL_Input")}};
}

void TGatewayTableFrame::FillRows() {
  FillGatewayTable(MQuery, *FProject);
}

TBaseDeviceNode* TGatewayTableFrame::TargetOf(int recNo) const {
  return FProject->IPNodes.GetNodeByID(RecordText(recNo, "ID"));
}

void TGatewayTableFrame::CopyTargetToRow(int recNo, const TBaseDeviceNode& target) {
  // The base copies the shared fields. NodeID exists only on IP nodes, so a target of any other
  // class leaves that column as it was.
  TTableGridFrame::CopyTargetToRow(recNo, target);
  if (const auto* node = dynamic_cast<const TIPNode*>(&target))
    MQuery.SetRecordValue(recNo, MQuery.FieldIndex("NodeID"), int32_t{node->NodeID});
}

void TGatewayTableFrame::RowChanged() {
  if (FOnChange) FOnChange(MQuery.AsString("ID"));
}

}  // namespace kvz::ui
