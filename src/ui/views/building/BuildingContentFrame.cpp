/*
 * Builds the building page as a tab control with five tabs: the IP node grid in a plain host
 * widget, the door station and indoor monitor lists, the room table and the name list. Language,
 * project, reference object and leave requests go to the frame on each tab, found through
 * FrameOnTab. IP node changes go to the project page and flag the four other tabs for reloading;
 * each flag is cleared only when its tab is next shown. A row changed on one tab is copied into
 * the other tabs that list the same object. Switching tabs first makes the tab being left post its
 * row.
 */
#include "views/building/BuildingContentFrame.h"

#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/AppMessageUnit.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"
#include "views/PagePos.h"
#include "views/building/BuildingDeviceListFrame.h"
#include "views/ipnode/IPNodeConfig_BuildingFrame.h"
#include "views/project/ProjectViewFrame.h"
#include "views/tables/NameListFrame.h"
#include "views/tables/RoomTableFrame.h"
#include "views/tables/TableReports.h"

namespace kvz::ui {

namespace {

// Key for the saved last page: the constructor restores under it and the destructor saves under
// it.
const char* const kClassName = "TBuildingContentFrame";

}  // namespace

TBuildingContentFrame::TBuildingContentFrame(QWidget* parent) : TBaseContentFrame(parent) {
  setObjectName("BuildingContentFrame");
  FPageControl = new QTabWidget;
  FPageControl->setObjectName("PageControl");
  FIPNodeHost = new QWidget;
  FIPNodeHost->setObjectName("IPNodeHost");
  new QVBoxLayout(FIPNodeHost);
  FDSListFrame = new TBuildingDSListFrame;
  FIMListFrame = new TBuildingIMListFrame;
  FRoomTableFrame = new TRoomTableFrame;
  FNameListFrame = new TNameListFrame;
  // Captions stay empty here; ApplyLanguage sets them by looking up each page's index, so the tab
  // order can change without touching the captions.
  Page_IPNode = NewTabPage("Page_IPNode", FIPNodeHost);
  Page_DoorStation = NewTabPage("Page_DoorStation", FDSListFrame);
  Page_IndoorMonitor = NewTabPage("Page_IndoorMonitor", FIMListFrame);
  Page_RoomTable = NewTabPage("Page_RoomTable", FRoomTableFrame);
  Page_NameList = NewTabPage("Page_NameList", FNameListFrame);
  for (QWidget* page : {Page_IPNode, Page_DoorStation, Page_IndoorMonitor, Page_RoomTable, Page_NameList})
    FPageControl->addTab(page, QString());
  // Needs the host's layout made above; without the grid, FrameOnTab would give null for the IP
  // node tab, and every forwarding loop would skip that tab.
  CreateIPNodeGrid();
  ConnectRowChanges();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FPageControl);

  // The last page is restored before currentChanged is connected, so restoring does not run
  // TabChanging. FActiveTab is read afterwards, so the first switch asks the restored tab, not tab
  // 0, to post.
  RestoreLastPage(kClassName, *FPageControl);
  FActiveTab = FPageControl->currentIndex();
  connect(FPageControl, &QTabWidget::currentChanged, this, [this](int index) { TabChanging(index); });
  ApplyLanguage();
}

TBuildingContentFrame::~TBuildingContentFrame() {
  SaveLastPage(kClassName, *FPageControl);
}

void TBuildingContentFrame::CreateIPNodeGrid() {
  auto* grid = new TIPNodeConfig_BuildingFrame(FIPNodeHost);
  FIPNodeHost->layout()->addWidget(grid);
  grid->SetReports({[this](TIPNode& node) { OnAddIPNode(node); },
                    [this](TIPNode& node) { OnUpdateIPNode(node); },
                    [this](const std::string& ID) { OnDeleteIPNode(ID); }});
  FIPNodeFrame = grid;
}

// Matches by page widget rather than index, so the tab order does not matter; an unknown widget
// gives null, which every caller skips.
TBaseContentFrame* TBuildingContentFrame::FrameOnTab(const QWidget* tab) const {
  if (tab == Page_IPNode) return FIPNodeFrame;
  if (tab == Page_DoorStation) return FDSListFrame;
  if (tab == Page_IndoorMonitor) return FIMListFrame;
  if (tab == Page_RoomTable) return FRoomTableFrame;
  if (tab == Page_NameList) return FNameListFrame;
  return nullptr;
}

void TBuildingContentFrame::ApplyLanguage() {
  FPageControl->setTabText(FPageControl->indexOf(Page_IPNode), Tx("DM_LABEL_IPNodeConfig"));
  FPageControl->setTabText(FPageControl->indexOf(Page_DoorStation), Tx("DM_LABEL_DoorStations"));
  FPageControl->setTabText(FPageControl->indexOf(Page_IndoorMonitor), Tx("DM_LABEL_IndoorMonitors"));
  FPageControl->setTabText(FPageControl->indexOf(Page_RoomTable), Tx("DM_LABEL_RoomTable"));
  FPageControl->setTabText(FPageControl->indexOf(Page_NameList), Tx("DM_LABEL_NameList"));
  for (int i = 0; i < FPageControl->count(); ++i)
    if (TBaseContentFrame* frame = FrameOnTab(FPageControl->widget(i))) frame->ApplyLanguage();
}

void TBuildingContentFrame::SetRefObj(const TRefObj& refObj) {
  TBaseContentFrame::SetRefObj(refObj);
  for (int i = 0; i < FPageControl->count(); ++i)
    if (TBaseContentFrame* frame = FrameOnTab(FPageControl->widget(i))) frame->SetRefObj(refObj);
}

// Each frame gets the project page before the project.
void TBuildingContentFrame::SetProject(TProject* project) {
  TBaseContentFrame::SetProject(project);
  for (int i = 0; i < FPageControl->count(); ++i) {
    if (TBaseContentFrame* frame = FrameOnTab(FPageControl->widget(i))) {
      frame->SetProjectFrame(FProjectFrame);
      frame->SetProject(project);
    }
  }
}

// Every tab is asked, in tab order, not only the visible one.
void TBuildingContentFrame::QueryLeave() {
  for (int i = 0; i < FPageControl->count(); ++i)
    if (TBaseContentFrame* frame = FrameOnTab(FPageControl->widget(i))) frame->QueryLeave();
}

// The IP node tab is not flagged, because its own grid made the change.
void TBuildingContentFrame::SetReloadFlags() {
  FReload_DSList = true;
  FReload_IMList = true;
  FReload_NameList = true;
  FReload_RoomTable = true;
}

// Called by the grid through SetReports. The project page is told at once, but the other tabs only
// reload when they are switched to.
void TBuildingContentFrame::OnAddIPNode(TIPNode& node) {
  FProjectFrame->OnAddIPNode(node);
  SetReloadFlags();
}

void TBuildingContentFrame::OnUpdateIPNode(TIPNode& node) {
  FProjectFrame->OnUpdateIPNode(node);
  SetReloadFlags();
}

void TBuildingContentFrame::OnDeleteIPNode(const std::string& ID) {
  FProjectFrame->OnDeleteIPNode(ID);
  SetReloadFlags();
}

// Only the tab being shown reloads and clears its flag. For example, after a node is added,
// opening Door stations reloads that list, while the indoor monitor list stays flagged until it is
// opened.
void TBuildingContentFrame::ReloadIfFlagged(const QWidget* tab) {
  if (tab == Page_DoorStation && FReload_DSList) {
    FDSListFrame->ReloadData();
    FReload_DSList = false;
  }
  if (tab == Page_IndoorMonitor && FReload_IMList) {
    FIMListFrame->ReloadData();
    FReload_IMList = false;
  }
  if (tab == Page_RoomTable && FReload_RoomTable) {
    FRoomTableFrame->ReloadData();
    FReload_RoomTable = false;
  }
  if (tab == Page_NameList && FReload_NameList) {
    FNameListFrame->ReloadData();
    FReload_NameList = false;
  }
}

// The device lists report through a Qt signal carrying QString; the two table frames take
// std::string callbacks.
void TBuildingContentFrame::ConnectRowChanges() {
  for (TBuildingDeviceListFrame* list :
       std::initializer_list<TBuildingDeviceListFrame*>{FDSListFrame, FIMListFrame}) {
    connect(list, &TBuildingDeviceListFrame::OnChange, this,
            [this](const QString& ID, const QString& kind, const QString& ipNodeID) {
              DeviceListChange(ID.toStdString(), kind.toStdString(), ipNodeID.toStdString());
            });
  }
  FRoomTableFrame->SetOnChange([this](const std::string& ID, const std::string& kind,
                                      const std::string& ipNodeID) { RoomTableChange(ID, kind, ipNodeID); });
  FNameListFrame->SetOnChange([this](const std::string& ID, const std::string& kind,
                                     const std::string& ipNodeID) { NameListChange(ID, kind, ipNodeID); });
}

// The device lists tell the tree themselves; the table tabs follow.
void TBuildingContentFrame::DeviceListChange(const std::string& ID, const std::string& kind,
                                             const std::string& ipNodeID) {
  FRoomTableFrame->UpdateNode(ID, kind, ipNodeID);
  FNameListFrame->UpdateNode(ID, kind, ipNodeID);
}

void TBuildingContentFrame::RoomTableChange(const std::string& ID, const std::string& kind,
                                            const std::string& ipNodeID) {
  // "GL" rows belong to the IP node grid. Any other kind goes to both device lists, and a list
  // returns early for a kind that is not among its own.
  if (kind == "GL") {
    FIPNodeFrame->UpdateNode(ID);
  } else {
    FDSListFrame->UpdateNode(ID, kind, ipNodeID);
    FIMListFrame->UpdateNode(ID, kind, ipNodeID);
  }
  FNameListFrame->UpdateNode(ID, kind, ipNodeID);
  ReportTableRow(*FProjectFrame, *FProject, ID, kind, ipNodeID);
}

void TBuildingContentFrame::NameListChange(const std::string& ID, const std::string& kind,
                                           const std::string& ipNodeID) {
  // Of the device lists, only the indoor monitor list is told.
  if (kind == "GL") FIPNodeFrame->UpdateNode(ID);
  FIMListFrame->UpdateNode(ID, kind, ipNodeID);
  FRoomTableFrame->UpdateNode(ID, kind, ipNodeID);
  ReportTableRow(*FProjectFrame, *FProject, ID, kind, ipNodeID);
}

void TBuildingContentFrame::TabChanging(int index) {
  // The tab being left posts its pending row; when it refuses, it stays the active tab.
  TBaseContentFrame* leaving = FrameOnTab(FPageControl->widget(FActiveTab));
  if (leaving != nullptr && !RunAction([leaving] { leaving->QueryLeave(); })) {
    // Blocks signals so that setting the index back does not enter TabChanging again.
    const QSignalBlocker blocker(FPageControl);
    FPageControl->setCurrentIndex(FActiveTab);
    return;
  }
  // Updated only once the tab being left has accepted, so a refused switch keeps the old tab as
  // the one asked next time.
  FActiveTab = index;
  ReloadIfFlagged(FPageControl->widget(index));
}

}  // namespace kvz::ui
