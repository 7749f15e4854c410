#pragma once

// The name-list page: the guard units and indoor monitors the name lists show, with their input, name
// and address; the name and input can be corrected.

#include "views/tables/DeviceTableFrame.h"

namespace kvz::ui {

class TNameListFrame : public TDeviceTableFrame {
  Q_OBJECT
 public:
  explicit TNameListFrame(QWidget* parent = nullptr);

 protected:
  void FillRows() override;
  std::vector<TGridColumn> Columns() const override;
  QString Caption() const override;
  bool ListsKind(const std::string& kind) const override;
};

}  // namespace kvz::ui
