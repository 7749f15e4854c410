#pragma once

// The room-table and name-list pages: device rows of the whole project, or of one building on a building
// page, each naming its object by ID, row kind and IP node.

#include <functional>
#include <string>

#include "app/BaseContentFrameUnit.h"
#include "views/tables/TableGridFrame.h"
#include "views/tables/TableRows.h"

namespace kvz::ui {

// How the page tells its hosting page that the user changed a row: the object's ID, the row kind ("GL",
// "CS", "DS", "DSIM_DS", "DSIM_IM", "IM") and the IP node's ID.
using TTableRowChange =
    std::function<void(const std::string& ID, const std::string& kind, const std::string& ipNodeID)>;

class TDeviceTableFrame : public TTableGridFrame {
  Q_OBJECT
 public:
  // The building whose nodes the page lists (a building page's own reference object); the project, or
  // nothing, lists every node. Set it before SetProject.
  void SetRefObj(const TRefObj& refObj) override;
  void SetOnChange(TTableRowChange onChange) { FOnChange = std::move(onChange); }
  // Another page changed the object: its row follows, without checks. A kind the page does not list or
  // an ID not in the grid is ignored.
  void UpdateNode(const std::string& ID, const std::string& kind, const std::string& ipNodeID);

 protected:
  using TTableGridFrame::TTableGridFrame;

  TBaseDeviceNode* TargetOf(int recNo) const override;
  void RowChanged() override;
  virtual bool ListsKind(const std::string& kind) const = 0;

  TTableScope FScope;
  TTableRowChange FOnChange;
};

}  // namespace kvz::ui
