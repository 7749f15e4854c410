/*
 * Name-list page: a device table whose rows FillNameList builds within the building scope. Only
 * rows of kind GL, IM and DSIM_IM are listed, so UpdateNode ignores changes of any other kind.
 */
#include "views/tables/NameListFrame.h"

#include "app/UiText.h"

namespace kvz::ui {

TNameListFrame::TNameListFrame(QWidget* parent) : TDeviceTableFrame(NameListFields(), true, parent) {
  setObjectName("NameListFrame");
  ApplyLanguage();
}

QString TNameListFrame::Caption() const {
  return Tx("DM_LABEL_NameList");
}

std::vector<TGridColumn> TNameListFrame::Columns() const {
  return {{"Input", Tx("DM_LABEL_Input")},
          {"Name", Tx("DM_LABEL_Name")},
          {"LogicAddr", Tx("DM_LABEL_LogicAddr")},
          {"VirtualAddr", Tx("DM_LABEL_VirtualAddr")}};
}

void TNameListFrame::FillRows() {
  FillNameList(MQuery, *FProject, FScope);
}

bool TNameListFrame::ListsKind(const std::string& kind) const {
  return kind == "GL" || kind == "IM" || kind == "DSIM_IM";
}

}  // namespace kvz::ui
