#pragma once

// The building page's IP node grid: the IP nodes of one building, fewer columns, and the online check of
// every node of the building.

#include "views/ipnode/IPNodeGridFrame.h"

namespace kvz::ui {

class TIPNodeConfig_BuildingFrame : public TIPNodeGridFrame {
  Q_OBJECT
 public:
  explicit TIPNodeConfig_BuildingFrame(QWidget* parent = nullptr);

  // The building whose nodes the grid lists; set it before SetProject.
  void SetBuilding(TBuilding* building) { FBuilding = building; }
  // The building page hands on its own reference object, the building.
  void SetRefObj(const TRefObj& refObj) override;
  TBuilding* Building() const { return FBuilding; }

 protected:
  bool ShowsNode(const TIPNode& node) const override;
  std::vector<TGridColumn> Columns() const override;
  void NewRecord() override;
  TIPNode& InsertNode() override;
  std::vector<device::TOnlineTarget> CheckTargets() const override;
  void WriteCheckResult(int recNo, TIPNodeRowState state) override;

 private:
  TBuilding* FBuilding = nullptr;
};

}  // namespace kvz::ui
