/*
 * One check run at a time: a press takes the targets from the list's callback, opens a transceiver
 * on the utility port and starts a TOnlineCheck, which the timer then polls every 100 ms. Each
 * poll turns the targets that finished into key-and-state pairs for the outcome callback. When the
 * run is done, EndCheck drops the run before the transceiver and enables the button again.
 */
#include "views/OnlineCheckPanel.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include "app/AppMessageUnit.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"

namespace kvz::ui {

// The grid stores the state as int32_t, so each TDeviceState is widened to give its choice a
// value.
std::vector<TGridChoice> OnlineStateChoices(const QStyle& style) {
  return {{int32_t{dsUnknown}, Tx("DM_LABEL_Unchecked"), style.standardIcon(QStyle::SP_MessageBoxQuestion)},
          {int32_t{dsOnline}, Tx("DM_LABEL_Online"), style.standardIcon(QStyle::SP_DialogApplyButton)},
          {int32_t{dsOffline}, Tx("DM_LABEL_Offline"), style.standardIcon(QStyle::SP_DialogCancelButton)}};
}

TOnlineCheckPanel::TOnlineCheckPanel(TTargets targets, TOutcome outcome, QWidget* parent)
    : QWidget(parent), FTargets(std::move(targets)), FOutcome(std::move(outcome)) {
  Btn_CheckOnline = new QPushButton;
  Btn_CheckOnline->setObjectName("Btn_CheckOnline");
  FIndicator = NewBusyIndicator();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Btn_CheckOnline);
  layout->addWidget(FIndicator);

  connect(Btn_CheckOnline, &QPushButton::clicked, this, Guarded([this](bool) { Btn_CheckOnlineClick(); }));
  FCheckTimer.setInterval(100);
  connect(&FCheckTimer, &QTimer::timeout, this, [this] { RunAction([this] { CheckTimerTick(); }); });
  ApplyLanguage();
}

TOnlineCheckPanel::~TOnlineCheckPanel() = default;

void TOnlineCheckPanel::ApplyLanguage() {
  Btn_CheckOnline->setText(Tx("DM_Btn_CheckOnline"));
}

void TOnlineCheckPanel::Btn_CheckOnlineClick() {
  // A press while a run exists is ignored; the button is also disabled for the run's length.
  if (Checking()) return;
  const std::vector<device::TOnlineTarget> targets = FTargets();
  if (targets.empty()) return;
  // The transceiver is made only when none exists; EndCheck drops it, so each run normally opens a
  // new one on the current utility port.
  if (FDevTransceiver == nullptr)
    FDevTransceiver = std::make_unique<device::TDeviceTransceiver>(FUtilityPort);
  if (!FDevTransceiver->Open()) {
    FDevTransceiver.reset();
    ShowError(Tx("DM_ERR_CANT_OPEN_UDP_PORT"));
  }
  FCheckRun = std::make_unique<device::TOnlineCheck>(*FDevTransceiver);
  FCheckRun->Start(targets);
  FIndicator->show();
  Btn_CheckOnline->setEnabled(false);
  FCheckTimer.start();
  CheckTimerTick();  // the first checks leave now, not a tick later
}

void TOnlineCheckPanel::CheckTimerTick() {
  if (!Checking()) return;
  std::vector<TOnlineCheckResult> results;
  for (size_t index : FCheckRun->Poll()) {
    const bool online = FCheckRun->State(index) == device::osOnline;
    results.emplace_back(FCheckRun->Target(index).Key, online ? dsOnline : dsOffline);
  }
  // EndCheck comes before the outcome is handed over, so the list sees Checking() false along with
  // the last results; those results were read out of the run before EndCheck destroys it.
  if (FCheckRun->Done()) EndCheck();
  if (!results.empty()) FOutcome(results);
}

void TOnlineCheckPanel::EndCheck() {
  FCheckTimer.stop();
  FCheckRun.reset();
  FDevTransceiver.reset();
  FIndicator->hide();
  Btn_CheckOnline->setEnabled(true);
}

}  // namespace kvz::ui
