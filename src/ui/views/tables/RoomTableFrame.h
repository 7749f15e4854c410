#pragma once

// The room-table page: every row of the room table (guard units, common stations, door stations, indoor
// monitors) with its node, kind and address; the name and input can be corrected. Inputs that two rows of
// one building share are marked: a caller typing that input could reach either.

#include <string>
#include <unordered_map>

#include "views/tables/DeviceTableFrame.h"

namespace kvz::ui {

class TRoomTableFrame : public TDeviceTableFrame {
  Q_OBJECT
 public:
  explicit TRoomTableFrame(QWidget* parent = nullptr);

  void ApplyLanguage() override;
  // Another row of the same building has the same input.
  bool InputCollides(int recNo) const;

 protected:
  void FillRows() override;
  std::vector<TGridColumn> Columns() const override;
  QString Caption() const override;
  bool ListsKind(const std::string&) const override { return true; }
  void RowsChanged() override;

 private:
  std::string InputKey(int recNo) const;

  std::unordered_map<std::string, int> FInputUse;  // rows per building and input
  TCellMark FCollisionMark;
};

}  // namespace kvz::ui
