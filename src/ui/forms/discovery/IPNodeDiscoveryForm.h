#pragma once

// The discovery window: scans the network for devices, adds the ones picked to the project as IP nodes,
// copies a device's present settings into the IP node of the same node ID, and gives a device a new node ID.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/BaseFormUnit.h"
#include "dataset/MyADODB.h"
#include "discovery/NetIPNode.h"
#include "forms/discovery/QueuedSearchListener.h"
#include "project/ProjectData.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kvz::ui {

class TDBGrid;

// Who is told of each IP node the window adds to the project or changes, so the project is marked
// modified and the tree follows (the project frame's OnAddIPNode and OnUpdateIPNode).
struct TDiscoveryReports {
  std::function<void(TIPNode&)> OnAddIPNode;
  std::function<void(TIPNode&)> OnUpdateIPNode;
};

// Set when the program runs where discovery cannot reach the devices it works with (the demo site on a
// system without multicast on the loopback network): the window then says why above its list.
void SetDiscoveryUnavailable(bool unavailable);

class TIPNodeDiscoveryForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TIPNodeDiscoveryForm(QWidget* parent = nullptr);
  ~TIPNodeDiscoveryForm() override;

  void ApplyLanguage() override;
  void SetProject(TProject* project, TDiscoveryReports reports = {});

 protected:
  void done(int result) override;

 private:
  void Btn_ScanClick();
  void Btn_AddClick();
  void Btn_UpdateClick();
  void Btn_ModifyNodeIDClick();
  void ScanTimerTimer();
  void ModifyTimerTimer();
  void OnIPNodeFind(const discovery::TNetIPNode& node);
  void OnIPNodeSetup(const discovery::TNetIPNode& answer);
  void OnIPNodeSetID(const discovery::TNetIPNode& answer, uint8_t result);

  void SetColumns();
  // Busy: the indicator covers the grid and the four action buttons are disabled (Close stays).
  void SetBusy(bool busy);
  void PostPendingEdit();
  void FinishSearchWorker();
  const TFieldValue& Cell(int recNo, const char* fieldName) const;
  void SetCell(int recNo, const char* fieldName, TFieldValue value);
  std::unique_ptr<TIPNode> NewIPNodeOfRow(int recNo) const;
  void CopyRowInto(int recNo, TIPNode& node) const;
  discovery::TNetIPNode NetNodeOfRow(int recNo) const;
  bool IsSetupNode(const discovery::TNetIPNode& answer) const;
  // The rows listing the answering device (same serial number and device type).
  std::vector<int> RowsOfDevice(const discovery::TNetIPNode& answer) const;

  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  QProgressBar* Indicator = nullptr;
  QLabel* DiscoveryNote = nullptr;
  QPushButton* Btn_Scan = nullptr;
  QPushButton* Btn_Add = nullptr;
  QPushButton* Btn_ModifyNodeID = nullptr;
  QPushButton* Btn_Update = nullptr;
  QPushButton* Btn_Close = nullptr;
  QTimer* ScanTimer = nullptr;
  QTimer* ModifyTimer = nullptr;

  TProject* FProject = nullptr;
  TDiscoveryReports FReports;
  uint32_t FStartTick = 0;
  std::optional<discovery::TNetIPNode> FSetupNode;  // the node-ID change under way
  // The search of all devices takes about 300 ms; it runs beside the GUI thread.
  std::thread FSearchWorker;
  TQueuedSearchListener FListener;
};

}  // namespace kvz::ui
