#pragma once

// The Check Online button of a device list with its busy indicator: a press asks the list for the devices
// to check, asks them all at once on the utility engine and hands each outcome back by the list's key for
// the device, so the list writes it into that device's row wherever the row is by then.

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/DeviceTransceiver.h"
#include "device/OnlineCheck.h"
#include "grid/DataSetModel.h"
#include "project/DeviceNode.h"

class QProgressBar;
class QPushButton;

namespace kvz::ui {

using TOnlineCheckResult = std::pair<std::string, TDeviceState>;  // the target's key, dsOnline or dsOffline

// The choices of a State column: Unchecked, Online and Offline with their icons.
std::vector<TGridChoice> OnlineStateChoices(const QStyle& style);

class TOnlineCheckPanel : public QWidget {
  Q_OBJECT
 public:
  // Gives the devices to check (the list posts a pending edit first).
  using TTargets = std::function<std::vector<device::TOnlineTarget>()>;
  // Takes the outcomes that came in on one tick together, so a long list is walked once per tick.
  using TOutcome = std::function<void(const std::vector<TOnlineCheckResult>& results)>;

  TOnlineCheckPanel(TTargets targets, TOutcome outcome, QWidget* parent = nullptr);
  ~TOnlineCheckPanel() override;

  void ApplyLanguage();
  // The port the check talks to (the devices' and ours; tests run devices on a port of their own).
  void SetUtilityPort(uint16_t port) { FUtilityPort = port; }
  bool Checking() const { return FCheckRun != nullptr; }

 private:
  void Btn_CheckOnlineClick();
  void CheckTimerTick();
  void EndCheck();

  TTargets FTargets;
  TOutcome FOutcome;
  QPushButton* Btn_CheckOnline = nullptr;
  QProgressBar* FIndicator = nullptr;
  uint16_t FUtilityPort = net::kUtilityPort;
  QTimer FCheckTimer;
  // The client goes after the run, which gives its pending commands back to the client's engine.
  std::unique_ptr<device::TDeviceTransceiver> FDevTransceiver;
  std::unique_ptr<device::TOnlineCheck> FCheckRun;
};

}  // namespace kvz::ui
