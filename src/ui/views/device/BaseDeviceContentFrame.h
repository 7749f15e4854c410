#pragma once

// The page of one device of the tree, an IP node or a station behind one: the tabs Property, Parameter
// and Utility, then the page class's own. On opening it reads the device's type and chooses the library
// view for both editors; the Utility tab reboots the device (and waits for it to come back) or resets it to
// factory settings. Every run is polled by a page timer and ends with a message, at the latest after a
// bound when the device client never gives a final result.

#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/BaseContentFrameUnit.h"
#include "common/Clock.h"
#include "device/DeviceRuns.h"

class QProgressBar;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace kvz::ui {

class TBaseParamFrame;
class TDeviceParamFrame;
class TDevicePropertyFrame;

class TBaseDeviceContentFrame : public TBaseContentFrame {
  Q_OBJECT
 public:
  ~TBaseDeviceContentFrame() override;

  void ApplyLanguage() override;
  // Addresses the device, hands both editors the device and starts reading its type.
  void SetProject(TProject* project) override;
  // The editors take a pending edit into their values and put changed values into the project.
  void QueryLeave() override;

  // The ports the page talks to (the devices' and ours; tests run devices on a port of their own), and
  // the clock its runs read. Set them before SetProject.
  virtual void SetPorts(uint16_t utilityPort, uint16_t propertyPort);
  void SetClock(TClock& clock) { FClock = &clock; }

  TBaseDeviceNode* DeviceNode() const { return FDeviceNode; }
  const std::string& DevIP() const { return FDevIP; }
  // The property address: 0xFFFF for the IP node itself.
  int DevAddr() const { return FDevAddr; }
  const std::string& DevType() const { return FDevType; }
  // The view chosen for the device's type; empty when none fits or the type could not be read.
  const std::string& ViewID() const { return FViewID; }
  // The device type read, a reboot or a reset is under way.
  bool Busy() const;
  std::optional<device::TRebootState> RebootState() const;
  QTabWidget* PageControl() const { return FPageControl; }
  TDevicePropertyFrame* PropertyFrame() const { return FPropertyFrame; }
  TDeviceParamFrame* ParamFrame() const { return FParamFrame; }

 protected:
  // Where the device is and which library views fit it; each page class tells its own.
  struct TDeviceTarget {
    std::string IP;
    int DevAddr = -1;  // the property address; negative when the device has no usable address
    std::vector<std::string> Classes;
  };

  explicit TBaseDeviceContentFrame(QWidget* parent);
  virtual TDeviceTarget Target() const = 0;
  // A tab after those the page has, captioned with the text of `captionKey`.
  void AddTab(QWidget* page, const char* captionKey);
  // Once the page class has added its tabs: the tab a device page was last left on becomes active.
  void RestoreLastTab();
  QVBoxLayout* UtilityLayout() const { return FUtilityLayout; }
  uint16_t UtilityPort() const { return FUtilityPort; }

 private:
  std::array<TBaseParamFrame*, 2> Editors() const;
  void SetUpEditors();
  void StartDevTypeRead();
  void DevCheckTimerTick();
  void LoadEditors();
  void Btn_RebootClick();
  void RebootCheckTimerTick();
  void Btn_ResetToFactoryClick();
  void ResetParamCheckTimerTick();
  device::TDeviceTransceiver& OpenDevTransceiver();
  // The utility commands address the IP node itself as 0.
  int UtilityAddr() const { return FDevAddr == 0xFFFF ? 0 : FDevAddr; }
  void ShowBusy();
  // Runs one timer tick unless another tick of this page is still running (it may show a message box).
  template <class Tick>
  void RunTick(Tick tick);

  QTabWidget* FPageControl = nullptr;
  QWidget* Page_Property = nullptr;
  QWidget* Page_Parameter = nullptr;
  QWidget* Page_Utility = nullptr;
  TDevicePropertyFrame* FPropertyFrame = nullptr;
  TDeviceParamFrame* FParamFrame = nullptr;
  QVBoxLayout* FUtilityLayout = nullptr;
  QPushButton* Btn_Reboot = nullptr;
  QPushButton* Btn_ResetToFactory = nullptr;
  QProgressBar* FIndicator = nullptr;
  QTimer DevCheckTimer;
  QTimer RebootCheckTimer;
  QTimer ResetParamCheckTimer;
  std::vector<std::pair<QWidget*, const char*>> FTabCaptions;

  TBaseDeviceNode* FDeviceNode = nullptr;
  std::string FDevIP;
  int FDevAddr = -1;
  std::vector<std::string> FDevClasses;
  std::string FDevType;
  std::string FViewID;
  uint16_t FUtilityPort;
  uint16_t FPropertyPort;
  TClock* FClock;
  bool FInTick = false;
  // The clients outlive the runs, which withdraw their pending commands from them.
  std::unique_ptr<device::TParamTransceiver> FParamClient;
  std::unique_ptr<device::TDeviceTransceiver> FDevTransceiver;
  std::unique_ptr<device::TDevTypeRead> FDevTypeRead;
  std::unique_ptr<device::TRebootRun> FRebootRun;
  std::unique_ptr<device::TResetRun> FResetRun;
};

}  // namespace kvz::ui
