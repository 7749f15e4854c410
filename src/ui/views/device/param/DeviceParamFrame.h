#pragma once

// The editors of a device's parameters and properties. The device page sets DevIP, DevAddr, DevNode,
// ContentFrame, Project and ViewID, then opens the editor (LoadParams or LoadProperty). The editor shows the
// view's items grouped in a property grid, reads them from the device (Upload), writes them (Download All,
// Download Modified), and keeps the values in the project's value store of the device, where destroying a
// modified editor puts them. Every transfer is a run of 50 ms timer steps, one command in flight, so the
// window stays responsive; before each run the device must report the definition's device type.

#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/BaseContentFrameUnit.h"
#include "app/BaseFrameUnit.h"
#include "device/ParamTransceiver.h"
#include "library/DeviceView.h"
#include "library/ParamValue.h"
#include "project/ProjectData.h"

class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace kvz {
struct TParamValueFile;
}

namespace kvz::ui {

class TPropertyGrid;
struct TPropertyGridCategory;

// The steps of a run; the editors' named states below take the same numbers.
enum TRunStep { rsNone, rsCheck, rsCheckWait, rsTransfer, rsWait, rsTimeout, rsError };

enum TParamUploadState { pausNone, pausCheck, pausCheckWait, pausUpload, pausWait, pausTimeout, pausError };
enum TParamDownloadState {
  padsNone,
  padsCheck,
  padsCheckWait,
  padsDownload,
  padsWait,
  padsTimeout,
  padsError
};
enum TPropertyUploadState {
  ppusNone,
  ppusCheck,
  ppusCheckWait,
  ppusUpload,
  ppusWait,
  ppusTimeout,
  ppusError
};
enum TPropertyDownloadState {
  ppdsNone,
  ppdsCheck,
  ppdsCheckWait,
  ppdsDownload,
  ppdsWait,
  ppdsTimeout,
  ppdsError
};

// The messages of a failed or silent read or write of one item; the item's caption follows them.
struct TItemRunTexts {
  std::string_view UploadFail, UploadTimeout, DownloadFail, DownloadTimeout;
};

// What the two editors share: the title bar, the grid, the values, the runs and the value file. The twins
// differ only in the overrides at the end.
class TBaseParamFrame : public TBaseFrame {
  Q_OBJECT
 public:
  explicit TBaseParamFrame(QWidget* parent = nullptr);
  ~TBaseParamFrame() override;

  // Set by the device page before it opens the editor.
  std::string DevIP;
  int DevAddr = 0xFFFF;  // 0xFFFF: the IP node itself
  TBaseDeviceNode* DevNode = nullptr;
  TBaseContentFrame* ContentFrame = nullptr;
  TProject* Project = nullptr;
  std::string ViewID;

  // Opens the view file given by full path and shows every value at its default. A damaged view file ends
  // the action with its error and leaves the editor as it was; a definition an editor cannot be set up from
  // (a limit that is no number) ends it with its error and no view open.
  void LoadDeviceView(const std::string& viewFile);
  void ResetToDefault();
  void DoUpload();
  void DoDownloadAll();
  void DoDownloadModified();
  // Ends the running transfer silently; a command still pending is abandoned.
  void Stop();
  // The value file: the open view and every value. Saving clears every value's Modified.
  void SaveParamFile(const std::string& fileName);
  // Replaces the view and the values by those of a value file; "Invalid version!" without its version.
  void LoadParamFile(const std::string& fileName);
  // A row's editor reports the user's change.
  void ParamChange(int ParamID, const std::string& OldValue, const std::string& NewValue);
  // Has the focused row report an edit it has not reported yet.
  void ParameterGridEdited();
  void ApplyLanguage() override;
  // Puts the values into the project's value store when they changed since the last load or store; the
  // device page calls it before the project is saved.
  void StoreValues();

  const TDeviceView* View() const { return FView.get(); }
  const std::string& ViewFile() const { return FViewFile; }
  TParamValueManager& Values() { return FParamValueManager; }
  TPropertyGrid* Grid() const { return FGrid; }
  bool Modified() const { return FModified; }
  bool Running() const { return FUploadState != rsNone || FDownloadState != rsNone; }
  // The message of the last run that ended in time-out or error.
  const QString& LastError() const { return ErrorStr; }
  bool IsNew = true;

  // The property client's port (the devices answer on the same one) and time-outs; tests use a free port.
  void SetPropertyPort(uint16_t port, const device::TClientTimeouts& timeouts = {});
  // How long a command may stay without a final result before its run gives up.
  void SetResultBound(int ms) { FResultBound = ms; }

 protected:
  // The opening of LoadParams and LoadProperty: the view of ViewID, then the values of the store.
  void OpenFromLibrary();
  TRunStep UploadStep() const { return FUploadState; }
  TRunStep DownloadStep() const { return FDownloadState; }
  // The destructor of each editor stores its values, while its overrides still answer.
  void StoreOnClose();

  // ---- what the twins do differently ----
  // The view's rows of this editor's items.
  virtual const TBaseObjs<TViewItem>& ViewItems(const TDeviceView& view) const = 0;
  // The definition's items of this editor's kind, and their groups.
  virtual std::vector<const TBaseParam*> DefineItems(TDeviceDefine& define) const = 0;
  virtual std::vector<const TBaseGroup*> Groups(TDeviceDefine& define) const = 0;
  // The part of the device's value store this editor keeps its values in.
  virtual TStoreValues& StoredValues(TDeviceValueStore& store) const = 0;
  virtual int CaptionWidth() const = 0;
  // Enter and Tab move to the next cell.
  virtual bool CellNavigation() const = 0;
  // Editable rows post every change at once.
  virtual bool ImmediatePost() const = 0;
  // Marks the project changed when an upload starts.
  virtual bool ChangeProjectOnUpload() const = 0;
  // Stores the values when a run succeeds.
  virtual bool StoreOnSuccess() const = 0;
  // An empty reply to a read leaves the value unchanged.
  virtual bool KeepValueOnEmptyReply() const = 0;
  virtual const TItemRunTexts& RunTexts() const = 0;
  // The file name the value file dialogs offer.
  virtual QString ValueFileName() const = 0;

 private:
  enum TRunKind { rkUpload, rkDownloadAll, rkDownloadModified };

  QWidget* BuildTitleBar();
  void OpenView(std::unique_ptr<TDeviceView> view);
  void CloseView();
  void BuildGrid();
  void AddItemRow(TPropertyGridCategory& category, const TBaseParam& item);
  void ApplyStore();
  // Takes the values (ID, display form) of a store or file; those the rows cannot show are named once.
  void TakeValues(const std::vector<std::pair<int, std::string>>& values);
  void WriteStore();
  TDeviceValueStore* StoreOfDevice(bool create) const;
  void ProjectChange();
  void MarkRow(const TParamValueItem& value);
  void MarkAllRows();
  // The device's refusal code in the row's tool tip; a later success clears it.
  void MarkRefusal(const TBaseParam& item, std::optional<int> returnCode);
  QString Caption(const TBaseParam& item) const;

  void ApplyParamFile(TParamValueFile& file);
  static QString ValueFileFilter();
  void ChooseAndSaveValues();
  void ChooseAndLoadValues();

  // ---- runs ----
  void StartRun(TRunKind kind);
  // A run that cannot work (no rows, no device type, an item it cannot read) ends the action with a message.
  void CheckRunnable();
  void ShowRunControls(bool running);
  void EndRun();
  void FailRun(TRunStep step, const QString& message);
  void SucceedRun(const QString& message);
  QTimer& TimerOf(TRunKind kind);
  void TimerTick(TRunKind kind);
  // The device type check of every run; false once the run is past it.
  bool CheckStep(TRunStep& step, int& errorCount);
  std::string ExpectedDevType(const TBaseParam& type) const;
  void UploadStepOnce();
  void TakeReply(const TBaseParam& item, const std::string& data);
  void AdvanceUpload();
  void DownloadStepOnce();
  void AdvanceDownload(bool written);
  // One more failed attempt: true when the run may try again.
  static bool Retry(int& errorCount);
  bool Retry(int& errorCount, const TBaseParam& item, int returnCode);
  void SendRead(const TBaseParam& item);
  // False when the value has no device form (the run has then ended with the message).
  bool SendWrite(const TBaseParam& item);
  // The pending command's result code; a command that cannot leave counts as not acknowledged, one without
  // a final result past the bound as no reply.
  int PollCommand(std::string* data, int* returnCode);
  void DiscardCommand();
  bool IsUpload() const { return FRunKind == rkUpload; }
  const TBaseParam* DeviceTypeItem() const;
  const TBaseParam* ItemOfRow(int index) const;
  int RowCount() const;
  bool Writable(const TBaseParam& item) const { return !item.ReadOnly; }
  bool WillWrite(const TBaseParam* item) const;
  device::TParamTransceiver& Client();

  std::unique_ptr<TDeviceView> FView;
  std::string FViewFile;
  TParamValueManager FParamValueManager;
  std::vector<const TBaseParam*> FRowItems;  // the item of each view row, or nullptr
  bool FModified = false;
  TRunStep FUploadState = rsNone;
  int FUploadIndex = 0;
  TRunStep FDownloadState = rsNone;
  int FDownloadIndex = 0;
  uint32_t FLastTick = 0;
  bool FInProc = false;
  QString ErrorStr;
  int FUploadErrorCount = 0;
  int FDownloadErrorCount = 0;
  std::unique_ptr<net::TUDPCmd> CmdObj;
  bool FCmdIsRead = false;
  TRunKind FRunKind = rkUpload;
  int FResultBound = 15000;
  uint16_t FPropertyPort = net::kFilePort;
  device::TClientTimeouts FClientTimeouts;
  std::unique_ptr<device::TParamTransceiver> FClient;

  QStackedWidget* FPages = nullptr;
  QLabel* FNoViewPanel = nullptr;
  QLabel* FModelCaption = nullptr;
  QLabel* FModelName = nullptr;
  QToolButton* Btn_Upload = nullptr;
  QToolButton* Btn_DownloadAll = nullptr;
  QToolButton* Btn_DownloadModify = nullptr;
  QToolButton* Btn_SaveValues = nullptr;
  QToolButton* Btn_LoadValues = nullptr;
  QLabel* FProgressLabel = nullptr;
  QProgressBar* FProgress = nullptr;
  QToolButton* Btn_Stop = nullptr;
  TPropertyGrid* FGrid = nullptr;
  QTimer UploadTimer;
  QTimer DownloadAllTimer;
  QTimer DownloadModifyTimer;
};

// The parameters of a device.
class TDeviceParamFrame : public TBaseParamFrame {
  Q_OBJECT
 public:
  explicit TDeviceParamFrame(QWidget* parent = nullptr);
  ~TDeviceParamFrame() override;

  // Opens the view of ViewID and takes the stored parameter values.
  void LoadParams() { OpenFromLibrary(); }
  TParamUploadState UploadState() const { return TParamUploadState(UploadStep()); }
  TParamDownloadState DownloadState() const { return TParamDownloadState(DownloadStep()); }

 protected:
  const TBaseObjs<TViewItem>& ViewItems(const TDeviceView& view) const override {
    return view.ParameterViews;
  }
  std::vector<const TBaseParam*> DefineItems(TDeviceDefine& define) const override;
  std::vector<const TBaseGroup*> Groups(TDeviceDefine& define) const override;
  TStoreValues& StoredValues(TDeviceValueStore& store) const override { return store.ParamValues; }
  int CaptionWidth() const override { return 358; }
  bool CellNavigation() const override { return true; }
  bool ImmediatePost() const override { return false; }
  bool ChangeProjectOnUpload() const override { return true; }
  bool StoreOnSuccess() const override { return false; }
  bool KeepValueOnEmptyReply() const override { return false; }
  const TItemRunTexts& RunTexts() const override;
  QString ValueFileName() const override { return {}; }
};

// The properties of a device.
class TDevicePropertyFrame : public TBaseParamFrame {
  Q_OBJECT
 public:
  explicit TDevicePropertyFrame(QWidget* parent = nullptr);
  ~TDevicePropertyFrame() override;

  // Opens the view of ViewID and takes the stored property values.
  void LoadProperty() { OpenFromLibrary(); }
  TPropertyUploadState UploadState() const { return TPropertyUploadState(UploadStep()); }
  TPropertyDownloadState DownloadState() const { return TPropertyDownloadState(DownloadStep()); }

 protected:
  const TBaseObjs<TViewItem>& ViewItems(const TDeviceView& view) const override { return view.PropertyViews; }
  std::vector<const TBaseParam*> DefineItems(TDeviceDefine& define) const override;
  std::vector<const TBaseGroup*> Groups(TDeviceDefine& define) const override;
  TStoreValues& StoredValues(TDeviceValueStore& store) const override { return store.PropertyValues; }
  int CaptionWidth() const override { return 330; }
  bool CellNavigation() const override { return false; }
  bool ImmediatePost() const override { return true; }
  bool ChangeProjectOnUpload() const override { return false; }
  bool StoreOnSuccess() const override { return true; }
  bool KeepValueOnEmptyReply() const override { return true; }
  const TItemRunTexts& RunTexts() const override;
  // "Property" + the device's ID + ".dat".
  QString ValueFileName() const override;
};

}  // namespace kvz::ui
