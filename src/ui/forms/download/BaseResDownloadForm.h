#pragma once

// The resource download windows: every IP node of the project as a row; the user ticks some and either
// checks whether each device holds the tables the project would send now (Check) or sends them (Start).
// A window sends one table, or the all-resources chain device by device. The batch runs on worker threads;
// the window's timer shows where each device stands, so the window never waits on the network.

#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/BaseFormUnit.h"
#include "dataset/MyADODB.h"
#include "device/FileTransceiver.h"
#include "forms/download/SyncState.h"
#include "transfer/BatchResults.h"
#include "transfer/TransferBatch.h"

class QPushButton;

namespace kvz {
class TProject;
}

namespace kvz::ui {

class TDBGrid;

class TBaseResDownloadForm : public TBaseForm {
  Q_OBJECT
 public:
  ~TBaseResDownloadForm() override;

  void ApplyLanguage() override;
  // Keeps the project (not owned) and lists its IP nodes, unticked.
  void SetProject(TProject* project);
  // The port and time-outs of the window's file-transfer client (tests serve devices on a port of their own).
  void SetTransferPort(uint16_t port, const device::TClientTimeouts& timeouts = {});

  TDBGrid* Grid() const { return MGrid; }
  TMyADODataSet& Query() { return MQuery; }
  // A batch is running: the window cannot be closed.
  bool Running() const { return FTimer.isActive(); }
  // The rows follow the devices of the running batch. Only cells whose value changes are written, so the
  // grid repaints only the rows that moved.
  void ShowSnapshot(const std::vector<transfer::TBatchSnapshot>& snapshots);
  // Refused while a batch runs: the user stops it first.
  void reject() override;

 protected:
  // A window for these tables, sent in this order to each device.
  TBaseResDownloadForm(std::vector<transfer::TResKind> chain, QWidget* parent);

 private:
  void CreateFields();
  void SetColumns();
  void FitStateColumn();
  // One unticked row per IP node of the project, in the project's order.
  void FillRows();
  void Btn_SelectClick(bool ticked);
  void Btn_CheckClick() { StartBatch(transfer::baCheck); }
  void Btn_StartClick() { StartBatch(transfer::baDownload); }
  void Btn_StopClick();
  void Btn_RetryFailedClick();
  void Btn_ExportResultsClick();
  void StartBatch(transfer::TBatchAction action);
  // The ticked rows' devices with every table made; raises when a table cannot be made.
  std::vector<transfer::TBatchDevice> TickedDevices();
  void OpenTransceiver();
  void RunJob(transfer::TBatchJob job);
  void TimerTick();
  // Adds the links that ended since the last look to the results, stamped with the time they were seen.
  void KeepResults(const std::vector<transfer::TBatchSnapshot>& snapshots);
  void SetIdle(bool idle);
  // The start of a row's run: Downloading, empty bars in the normal colour, no text.
  void ResetRow(int recNo);
  void ShowRow(int recNo, const transfer::TBatchSnapshot& snapshot);
  QString Brief(const transfer::TBatchSnapshot& snapshot) const;
  void Write(int recNo, const std::string& field, const TFieldValue& value);
  bool BarIsRed(int recNo, size_t link) const;

  std::vector<transfer::TResKind> FChain;
  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  QPushButton* Btn_SelAll = nullptr;
  QPushButton* Btn_UnSelAll = nullptr;
  QPushButton* Btn_Check = nullptr;
  QPushButton* Btn_Start = nullptr;
  QPushButton* Btn_Stop = nullptr;
  QPushButton* Btn_RetryFailed = nullptr;
  QPushButton* Btn_ExportResults = nullptr;
  QPushButton* Btn_Close = nullptr;
  QTimer FTimer;
  int FTicks = 0;  // since the window opened
  TProject* FProject = nullptr;
  uint16_t FTransferPort = net::kFilePort;
  device::TClientTimeouts FTimeouts;
  std::shared_ptr<device::TFileTransceiver> FTransceiver;
  transfer::TBatchAction FWorkType = transfer::baDownload;
  std::unique_ptr<transfer::TTransferBatch> FBatch;
  std::map<std::string, int> FRowOfNode;  // IP node ID -> record
  std::vector<transfer::TBatchResultRow> FResults;
  std::vector<size_t> FKeptResults;  // per device of the batch: how many of its results FResults holds
};

// The single-resource windows, one table each.
#define KVZ_RES_DOWNLOAD_FORM(Name, Kind)                                              \
  class Name : public TBaseResDownloadForm {                                           \
   public:                                                                             \
    explicit Name(QWidget* parent = nullptr) : TBaseResDownloadForm({Kind}, parent) {} \
  };
KVZ_RES_DOWNLOAD_FORM(TGTDownloadForm, transfer::rkGateway)
KVZ_RES_DOWNLOAD_FORM(TRTDownloadForm, transfer::rkRoom)
KVZ_RES_DOWNLOAD_FORM(TDSNLDownloadForm, transfer::rkDSNameList)
KVZ_RES_DOWNLOAD_FORM(TIMNLDownloadForm, transfer::rkIMNameList)
KVZ_RES_DOWNLOAD_FORM(TIMMapGLDownloadForm, transfer::rkIMMapGL)
KVZ_RES_DOWNLOAD_FORM(TVResDownloadForm, transfer::rkVRes)
KVZ_RES_DOWNLOAD_FORM(TIntercomListDownloadForm, transfer::rkIntercom)
KVZ_RES_DOWNLOAD_FORM(TSIPCfgDownloadForm, transfer::rkSip)
#undef KVZ_RES_DOWNLOAD_FORM

// The seven tables of a device one after another; a table that fails ends that device's chain.
class TAllResDownloadForm : public TBaseResDownloadForm {
 public:
  explicit TAllResDownloadForm(QWidget* parent = nullptr)
      : TBaseResDownloadForm({std::begin(transfer::kAllResChain), std::end(transfer::kAllResChain)}, parent) {
  }
};

}  // namespace kvz::ui
