/*
 * Builds the page shared by every device: a tab control with Property, Parameter and Utility tabs,
 * two parameter editors, and three polled runs (device-type read, reboot, factory reset).
 * SetProject takes the address from the page class's Target, wires both editors and starts the
 * type read. DevCheckTimerTick picks a library view from the reported type and only then loads the
 * editors. The Utility buttons create a reboot or reset run on a device transceiver opened on
 * first use, and each run's own timer polls it until it ends; the run is then dropped and a
 * message shown. ShowBusy derives the indicator and button states from which runs are alive, and
 * RunTick keeps ticks from nesting.
 */
#include "views/device/BaseDeviceContentFrame.h"

#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/AppMessageUnit.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"
#include "forms/library/DevViewSelForm.h"
#include "views/PagePos.h"
#include "views/device/param/DeviceParamFrame.h"

namespace kvz::ui {

namespace {

// Every device page class shares one tab memory.
const char* const kClassName = "TBaseDeviceContentFrame";

// An IP node pointer converts to the base device node pointer; any other reference gives null, so
// DeviceNode() is null for such a page.
TBaseDeviceNode* DeviceNodeOf(const TRefObj& refObj) {
  if (const auto* node = std::get_if<TIPNode*>(&refObj)) return *node;
  if (const auto* device = std::get_if<TBaseDeviceNode*>(&refObj)) return *device;
  return nullptr;
}

}  // namespace

// Ports start at the network defaults and the clock at the system clock; SetPorts and SetClock may
// replace them before SetProject, because the clients and runs read them when they are created.
TBaseDeviceContentFrame::TBaseDeviceContentFrame(QWidget* parent)
    : TBaseContentFrame(parent),
      FUtilityPort(net::kUtilityPort),
      FPropertyPort(net::kFilePort),
      FClock(&SystemClock()) {
  FPageControl = new QTabWidget;
  FPageControl->setObjectName("PageControl");
  FIndicator = NewBusyIndicator();
  // The busy indicator sits in the tab bar's corner and is shown by ShowBusy while any run lives.
  FPageControl->setCornerWidget(FIndicator);

  FPropertyFrame = new TDevicePropertyFrame;
  FParamFrame = new TDeviceParamFrame;
  Page_Property = NewTabPage("Page_Property", FPropertyFrame);
  Page_Parameter = NewTabPage("Page_Parameter", FParamFrame);
  Page_Utility = NewTabPage("Page_Utility");
  FUtilityLayout = new QVBoxLayout(Page_Utility);
  Btn_Reboot = NewButton("Btn_Reboot", FUtilityLayout);
  Btn_ResetToFactory = NewButton("Btn_ResetToFactory", FUtilityLayout);
  // The trailing stretch keeps the buttons at the top; page classes that add buttons through
  // UtilityLayout must insert them before it.
  FUtilityLayout->addStretch();
  // AddTab records each caption key, so ApplyLanguage retranslates tabs by page rather than by
  // index, which stays right after page classes add tabs.
  AddTab(Page_Property, "DM_LABEL_Property");
  AddTab(Page_Parameter, "DM_LABEL_Parameter");
  AddTab(Page_Utility, "DM_LABEL_Utility");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FPageControl);

  connect(Btn_Reboot, &QPushButton::clicked, this, Guarded([this](bool) { Btn_RebootClick(); }));
  connect(Btn_ResetToFactory, &QPushButton::clicked, this,
          Guarded([this](bool) { Btn_ResetToFactoryClick(); }));
  // The timers are only configured here; each starts when its run is created and stops when the
  // run ends.
  DevCheckTimer.setInterval(100);
  RebootCheckTimer.setInterval(50);
  ResetParamCheckTimer.setInterval(50);
  // Every tick goes through RunTick, so a message box shown from one tick cannot let another tick
  // of this page run underneath it.
  connect(&DevCheckTimer, &QTimer::timeout, this, [this] { RunTick([this] { DevCheckTimerTick(); }); });
  connect(&RebootCheckTimer, &QTimer::timeout, this, [this] { RunTick([this] { RebootCheckTimerTick(); }); });
  connect(&ResetParamCheckTimer, &QTimer::timeout, this,
          [this] { RunTick([this] { ResetParamCheckTimerTick(); }); });
}

TBaseDeviceContentFrame::~TBaseDeviceContentFrame() {
  // The active tab is saved under the shared class name before the children are torn down.
  SaveLastPage(kClassName, *FPageControl);
  // The editors store their values as they go, and report that to the project frame through this page:
  // they go while the page is still whole.
  delete FPropertyFrame;
  delete FParamFrame;
}

void TBaseDeviceContentFrame::AddTab(QWidget* page, const char* captionKey) {
  FPageControl->addTab(page, Tx(captionKey));
  FTabCaptions.emplace_back(page, captionKey);
}

void TBaseDeviceContentFrame::RestoreLastTab() {
  RestoreLastPage(kClassName, *FPageControl);
}

void TBaseDeviceContentFrame::ApplyLanguage() {
  // indexOf finds each page wherever it sits now.
  for (const auto& [page, captionKey] : FTabCaptions)
    FPageControl->setTabText(FPageControl->indexOf(page), Tx(captionKey));
  Btn_Reboot->setText(Tx("DM_Btn_Reboot"));
  Btn_ResetToFactory->setText(Tx("DM_Btn_ResetToFactory"));
  FPropertyFrame->ApplyLanguage();
  FParamFrame->ApplyLanguage();
}

// Both ports are kept for clients created later; only the property port goes to the editors.
void TBaseDeviceContentFrame::SetPorts(uint16_t utilityPort, uint16_t propertyPort) {
  FUtilityPort = utilityPort;
  FPropertyPort = propertyPort;
  FPropertyFrame->SetPropertyPort(propertyPort);
  FParamFrame->SetPropertyPort(propertyPort);
}

// Target is supplied by the page class; its IP, address and view classes are cached before the
// editors get them, and the editors are set up before the type read starts because LoadEditors
// later uses their device fields.
void TBaseDeviceContentFrame::SetProject(TProject* project) {
  TBaseContentFrame::SetProject(project);
  TDeviceTarget target = Target();
  FDevIP = std::move(target.IP);
  FDevAddr = target.DevAddr;
  FDevClasses = std::move(target.Classes);
  FDeviceNode = DeviceNodeOf(FRefObj);
  SetUpEditors();
  StartDevTypeRead();
}

std::array<TBaseParamFrame*, 2> TBaseDeviceContentFrame::Editors() const {
  return {FPropertyFrame, FParamFrame};
}

void TBaseDeviceContentFrame::SetUpEditors() {
  for (TBaseParamFrame* editor : Editors()) {
    editor->DevIP = FDevIP;
    editor->DevAddr = FDevAddr;
    editor->DevNode = FDeviceNode;
    editor->ContentFrame = this;
    editor->Project = FProject;
  }
}

// Each editor takes the grid edit in progress before storing; in the other order that edit would
// not be stored.
void TBaseDeviceContentFrame::QueryLeave() {
  for (TBaseParamFrame* editor : Editors()) {
    editor->ParameterGridEdited();
    editor->StoreValues();
  }
}

bool TBaseDeviceContentFrame::Busy() const {
  // True while any of the three runs exists; each tick handler resets its run when it ends.
  return FDevTypeRead != nullptr || FRebootRun != nullptr || FResetRun != nullptr;
}

std::optional<device::TRebootState> TBaseDeviceContentFrame::RebootState() const {
  if (FRebootRun == nullptr) return std::nullopt;
  return FRebootRun->State();
}

void TBaseDeviceContentFrame::ShowBusy() {
  FIndicator->setVisible(Busy());
  // One reboot or reset at a time.
  const bool idle = FRebootRun == nullptr && FResetRun == nullptr;
  Btn_Reboot->setEnabled(idle);
  Btn_ResetToFactory->setEnabled(idle);
}

template <class Tick>
void TBaseDeviceContentFrame::RunTick(Tick tick) {
  // A nested tick returns at once; the run is polled again on a later timeout. The rollback clears
  // the flag when the action returns.
  if (FInTick) return;
  const QScopedValueRollback inTick(FInTick, true);
  RunAction(tick);
}

// ---- device type ----

void TBaseDeviceContentFrame::StartDevTypeRead() {
  // The param client is created once and reused by later reads; the run gets it and the clock by
  // reference.
  if (FParamClient == nullptr) FParamClient = std::make_unique<device::TParamTransceiver>(FPropertyPort);
  FDevTypeRead = std::make_unique<device::TDevTypeRead>(*FParamClient, *FClock);
  // A read that cannot leave ends on the first tick, with its message, once the page is shown.
  if (FDevAddr >= 0) FDevTypeRead->Start(FDevIP, FDevAddr);
  DevCheckTimer.start();
  ShowBusy();
}

void TBaseDeviceContentFrame::DevCheckTimerTick() {
  const device::TDevTypeEnd end = FDevTypeRead->Poll();
  if (end == device::TDevTypeEnd::Running) return;
  // Only a Read end yields a type; any other end leaves FDevType empty, so FViewID is empty and
  // the editors load with no view.
  FDevType = end == device::TDevTypeEnd::Read ? FDevTypeRead->DevType() : std::string();
  DevCheckTimer.stop();
  FDevTypeRead.reset();
  ShowBusy();
  // The selection form gets the type and the page's classes, e.g. a common station's {"CS", "DS"};
  // an empty type skips the form.
  FViewID = FDevType.empty() ? std::string() : TDevViewSelForm().SelView(FDevType, FDevClasses);
  LoadEditors();
  // Only NoResult shows a message: the UDP port error when the param client cannot open, otherwise
  // the read-failed tip.
  if (end != device::TDevTypeEnd::NoResult) return;
  ShowError(FParamClient->Open() ? Tx("DM_TIP_ReadDevTypeFail") : Tx("DM_ERR_CANT_OPEN_UDP_PORT"));
}

// The device page chooses the view by what the device reports, not by the view stored in the device node.
void TBaseDeviceContentFrame::LoadEditors() {
  FPropertyFrame->ViewID = FViewID;
  FParamFrame->ViewID = FViewID;
  // ViewID is set on both editors first because both loads read it.
  FPropertyFrame->LoadProperty();
  FParamFrame->LoadParams();
}

// ---- reboot and reset ----

device::TDeviceTransceiver& TBaseDeviceContentFrame::OpenDevTransceiver() {
  // The device transceiver is created on first use and opened again before each run.
  if (FDevTransceiver == nullptr)
    FDevTransceiver = std::make_unique<device::TDeviceTransceiver>(FUtilityPort);
  if (!FDevTransceiver->Open()) {
    FDevTransceiver.reset();
    ShowError(Tx("DM_ERR_CANT_OPEN_UDP_PORT"));
  }
  return *FDevTransceiver;
}

void TBaseDeviceContentFrame::Btn_RebootClick() {
  // A second run is refused while one is alive, whatever the buttons show.
  if (FRebootRun != nullptr || FResetRun != nullptr) return;
  device::TDeviceTransceiver& client = OpenDevTransceiver();
  // UtilityAddr maps the IP node's 0xFFFF to 0; a station address passes unchanged, e.g. 5 stays
  // 5.
  FRebootRun = std::make_unique<device::TRebootRun>(client, *FClock, FDevIP, UtilityAddr());
  // With a negative address the run is not started; its timer still polls it, and its end is
  // reported like any other.
  if (FDevAddr >= 0) FRebootRun->Start();
  RebootCheckTimer.start();
  ShowBusy();
}

void TBaseDeviceContentFrame::RebootCheckTimerTick() {
  const device::TRebootEnd end = FRebootRun->Poll();
  if (end == device::TRebootEnd::Running) return;
  // Stop, reset, then ShowBusy: ShowBusy reads FRebootRun, so the indicator and buttons show the
  // run as finished before the message box appears.
  RebootCheckTimer.stop();
  FRebootRun.reset();
  ShowBusy();
  // Every end other than Running and Succeeded reports failure.
  if (end == device::TRebootEnd::Succeeded)
    ShowInfo(Tx("DM_TIP_RebootSucc"));
  else
    ShowError(Tx("DM_TIP_RebootFail"));
}

void TBaseDeviceContentFrame::Btn_ResetToFactoryClick() {
  if (FRebootRun != nullptr || FResetRun != nullptr) return;
  device::TDeviceTransceiver& client = OpenDevTransceiver();
  FResetRun = std::make_unique<device::TResetRun>(client, *FClock);
  // The reset run takes the IP and address at Start instead of at construction.
  if (FDevAddr >= 0) FResetRun->Start(FDevIP, UtilityAddr());
  ResetParamCheckTimer.start();
  ShowBusy();
}

void TBaseDeviceContentFrame::ResetParamCheckTimerTick() {
  const device::TResetEnd end = FResetRun->Poll();
  if (end == device::TResetEnd::Running) return;
  // Same order as the reboot tick, so Busy is false by the time the message shows.
  ResetParamCheckTimer.stop();
  FResetRun.reset();
  ShowBusy();
  switch (end) {
    case device::TResetEnd::Succeeded:
      return ShowInfo(Tx("DM_TIP_ResetParamSucc"));
    case device::TResetEnd::Refused:
      ShowError(Tx("DM_TIP_ResetParamFail"));
    case device::TResetEnd::NotOnline:
      ShowError(Tx("DM_TIP_DevNotOnline"));
    case device::TResetEnd::TimeOut:
      ShowError(Tx("DM_TIP_TimeOut"));
    default:
      ShowError(Tx("DM_TIP_OtherError"));
  }
}

}  // namespace kvz::ui
