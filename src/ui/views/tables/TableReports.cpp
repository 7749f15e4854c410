/*
 * Passes a changed row to the hosting page's handler for its kind; when the row's object is gone,
 * only a general project change is reported.
 */
#include "views/tables/TableReports.h"

#include "views/project/ProjectViewFrame.h"
#include "views/tables/TableRows.h"

namespace kvz::ui {

void ReportTableRow(TProjectViewFrame& frame, const TProject& project, const std::string& ID,
                    const std::string& kind, const std::string& ipNodeID) {
  TBaseDeviceNode* target = RowTarget(project, ID, kind, ipNodeID);
  if (target == nullptr) return frame.ProjectChange();
  // RowTarget returns the IP node itself for GL rows, so this cast holds.
  if (kind == "GL") return frame.OnUpdateIPNode(static_cast<TIPNode&>(*target));
  if (kind == "CS") return frame.OnUpdateCSNode(*target);
  if (kind == "DS" || kind == "DSIM_DS") return frame.OnUpdateDSNode(*target);
  frame.OnUpdateIMNode(*target);
}

}  // namespace kvz::ui
