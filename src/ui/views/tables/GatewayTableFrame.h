#pragma once

// The gateway-table page: every IP node with its number, address, name, device type and input; the name
// and input can be corrected.

#include <functional>
#include <string>

#include "views/tables/TableGridFrame.h"

namespace kvz::ui {

class TGatewayTableFrame : public TTableGridFrame {
  Q_OBJECT
 public:
  explicit TGatewayTableFrame(QWidget* parent = nullptr);

  // The user changed the row of the IP node with this ID.
  void SetOnChange(std::function<void(const std::string& ID)> onChange) { FOnChange = std::move(onChange); }
  // Another page changed the node: its row follows, without checks.
  void UpdateNode(const std::string& ID) { UpdateRecordOf(ID); }

 protected:
  void FillRows() override;
  std::vector<TGridColumn> Columns() const override;
  QString Caption() const override;
  TBaseDeviceNode* TargetOf(int recNo) const override;
  void CopyTargetToRow(int recNo, const TBaseDeviceNode& target) override;
  void RowChanged() override;

 private:
  std::function<void(const std::string& ID)> FOnChange;
};

}  // namespace kvz::ui
