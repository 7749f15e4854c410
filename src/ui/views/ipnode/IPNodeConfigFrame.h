#pragma once

// The project page's IP node grid: every IP node of the project with all its settings, and the network
// functions: check online, discovery, Update IP and batch IP configuration, on the ticked rows.

#include <memory>

#include "views/ipnode/IPNodeGridFrame.h"
#include "views/ipnode/IPNodeUpdateIP.h"
#include "views/ipnode/IPNodeWindows.h"

namespace kvz::ui {

class TIPNodeConfigFrame : public TIPNodeGridFrame {
  Q_OBJECT
 public:
  explicit TIPNodeConfigFrame(QWidget* parent = nullptr);
  ~TIPNodeConfigFrame() override;

  void ApplyLanguage() override;
  // A building was added, changed or deleted: the building choices follow.
  void OnBuildingChange();

 protected:
  bool ShowsNode(const TIPNode&) const override { return true; }
  std::vector<TGridColumn> Columns() const override;
  std::vector<device::TOnlineTarget> CheckTargets() const override;
  void WriteCheckResult(int recNo, TIPNodeRowState state) override;
  void SetButtonsEnabled(bool enabled) override;

 private:
  std::vector<TGridChoice> BuildingChoices() const;
  std::vector<int> TickedRecords() const;
  void SetAllTicks(bool ticked);
  void Btn_DiscoveryClick();
  void Btn_UpdateIPClick();
  void Btn_BatchIPAssignClick();
  void ApplyBatch(const TBatchIPAssignment& assignment);
  void WriteUpdateReport(const TIPNodeUpdateIP::TRowReport& report);

  QPushButton* Btn_Discovery = nullptr;
  QPushButton* Btn_UpdateIP = nullptr;
  QPushButton* Btn_BatchIPAssign = nullptr;
  QPushButton* Btn_SelAll = nullptr;
  QPushButton* Btn_UnSelAll = nullptr;
  std::unique_ptr<TIPNodeUpdateIP> FUpdateIP;
};

}  // namespace kvz::ui
