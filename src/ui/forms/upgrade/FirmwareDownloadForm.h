#pragma once

// The upgrade window: the firmware upgrades of IP nodes, each row following its device through the
// upgrade, as one or more transfer batches. Upgrades still running when the window closes go on, and the
// next upgrade window shows them again.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/BaseFormUnit.h"
#include "dataset/MyADODB.h"
#include "device/FileTransceiver.h"
#include "device/ParamTransceiver.h"
#include "forms/download/SyncState.h"
#include "grid/DBGrid.h"
#include "project/ProjectData.h"
#include "transfer/TransferBatch.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace kvz::ui {

class TProgressDelegate;

class TFirmwareDownloadForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TFirmwareDownloadForm(QWidget* parent = nullptr);
  // Lets go of the upgrades still running, so they go on unseen until another window adopts them.
  ~TFirmwareDownloadForm() override;

  void ApplyLanguage() override;
  // Stores the project; the grid then shows the upgrades a closed window left behind.
  void SetProject(TProject* project);
  // The port the window's clients use (devices answer on it).
  void SetTransferPort(uint16_t port) { FPort = port; }

  TMyADODataSet& DataSet() { return MQuery; }
  TDBGrid* Grid() const { return MGrid; }
  QTimer* Timer() const { return FTimer; }

  // Close, and the window's close box: running upgrades go on; devices still waiting for their turn would
  // never start, so the user is asked first.
  void reject() override;

 private:
  // Where a row's upgrade is: its batch and the device's place in it.
  struct TRowSource {
    transfer::TTransferBatch* Batch = nullptr;
    size_t Device = 0;
  };

  void SetColumns();
  bool OpenClients();
  void Btn_AddClick();
  void Btn_RemoveClick();
  void Btn_RetryFailedClick();
  // Deletes the rows in this state (all rows with -1), last first.
  void ClearRows(int sync);
  void DeleteRow(int recNo);
  void TimerTick();
  bool HasWaiting() const;

  // Starts the job with the window's settings and follows it.
  void StartBatch(transfer::TBatchJob job);
  void Follow(std::unique_ptr<transfer::TTransferBatch> batch);
  void AppendRow(const transfer::TBatchDevice& device);
  void ShowUpgrade(int recNo, const transfer::TBatchSnapshot& upgrade);
  std::string RowID(int recNo) const;
  int32_t RowInteger(int recNo, std::string_view field) const;
  void WriteRow(int recNo, std::string_view field, TFieldValue value);

  TProject* FProject = nullptr;
  uint16_t FPort;
  std::shared_ptr<device::TFileTransceiver> FFileTransceiver;
  std::shared_ptr<device::TParamTransceiver> FParamTransceiver;
  std::vector<std::unique_ptr<transfer::TTransferBatch>> FBatches;
  std::map<std::string, TRowSource> FSources;  // by the row's ID

  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  TProgressDelegate* FProgressDelegate = nullptr;  // draws the Progress column
  QTimer* FTimer = nullptr;
  QPushButton* Btn_Add = nullptr;
  QPushButton* Btn_Remove = nullptr;
  QPushButton* Btn_ClearFail = nullptr;
  QPushButton* Btn_ClearFinished = nullptr;
  QPushButton* Btn_ClearAll = nullptr;
  QPushButton* Btn_RetryFailed = nullptr;
  QPushButton* Btn_Close = nullptr;
  QLabel* Label_Parallel = nullptr;
  QSpinBox* Spin_Parallel = nullptr;
};

}  // namespace kvz::ui
