/*
 * Builds the project page as a tab widget holding the property, IP node and building tabs, three
 * table tabs and a Utility tab of buttons that open download, export and import windows. The IP
 * node grid and the table grids report their edits back here. This frame then tells the project
 * tree and either updates the other grids at once or flags table tabs to reload when they are next
 * shown. A tab is left only after its frame has posted its edits, and the last shown tab is saved
 * and restored between instances.
 */
#include "views/project/ProjectContentFrame.h"

#include <QFileInfo>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/AppMessageUnit.h"
#include "app/FileDialogUnit.h"
#include "app/UiText.h"
#include "app/WidgetParts.h"
#include "common/FileUtil.h"
#include "forms/download/BaseResDownloadForm.h"
#include "forms/download/NameListExportForm.h"
#include "forms/upgrade/FirmwareDownloadForm.h"
#include "views/PagePos.h"
#include "views/building/BuildingConfigFrame.h"
#include "views/ipnode/IPNodeConfigFrame.h"
#include "views/project/ProjectPropertyFrame.h"
#include "views/project/ProjectViewFrame.h"
#include "views/tables/GatewayTableFrame.h"
#include "views/tables/NameListFrame.h"
#include "views/tables/RoomTableFrame.h"
#include "views/tables/TableReports.h"

namespace kvz::ui {

namespace {

// Key under which the shown tab is saved in the destructor and restored in the constructor.
const char* const kClassName = "TProjectContentFrame";
// Filter in the pipe-separated form passed to AskFileName, shared by the single name-list dialogs
// and the per-kind exports.
const QString kNameListFilter = "csv file|*.csv|all file|*.*";
const QString kNameListFile = "NameList.csv";

}  // namespace

TProjectContentFrame::TProjectContentFrame(QWidget* parent) : TBaseContentFrame(parent) {
  setObjectName("ProjectContentFrame");
  FPageControl = new QTabWidget;
  FPageControl->setObjectName("PageControl");

  Page_Property = NewTabPage("Page_Property");
  FPropertyFrame = new TProjectPropertyFrame;
  auto* propertyLayout = new QVBoxLayout(Page_Property);
  propertyLayout->addWidget(FPropertyFrame);
  propertyLayout->addStretch();

  Page_IPNode = NewTabPage("Page_IPNode");
  FIPNodeFrame = new TIPNodeConfigFrame;
  // The IP node grid's add, update and delete reports pass through this frame, so the tree hears
  // of them and the table tabs are flagged for reload.
  FIPNodeFrame->SetReports({[this](TIPNode& node) { OnAddIPNode(node); },
                            [this](TIPNode& node) { OnUpdateIPNode(node); },
                            [this](const std::string& ID) { OnDeleteIPNode(ID); }});
  auto* ipNodeLayout = new QVBoxLayout(Page_IPNode);
  ipNodeLayout->setContentsMargins(0, 0, 0, 0);
  ipNodeLayout->addWidget(FIPNodeFrame);

  Page_Building = NewTabPage("Page_Building");
  FBuildingFrame = new TBuildingConfigFrame;
  FBuildingFrame->SetContentFrame(this);
  auto* buildingLayout = new QVBoxLayout(Page_Building);
  buildingLayout->setContentsMargins(0, 0, 0, 0);
  buildingLayout->addWidget(FBuildingFrame);

  Page_Utility = NewTabPage("Page_Utility");
  auto* utilityLayout = new QVBoxLayout(Page_Utility);
  AddUtilityButtons(utilityLayout);
  utilityLayout->addStretch();

  // Tabs start with empty captions; ApplyLanguage finds each page by indexOf, so captions do not
  // depend on the order of these calls.
  FPageControl->addTab(Page_Property, QString());
  FPageControl->addTab(Page_IPNode, QString());
  FPageControl->addTab(Page_Building, QString());
  FPageControl->addTab(Page_Utility, QString());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FPageControl);
  // The table tabs are inserted in front of Page_Utility, so this must run after Page_Utility has
  // been added.
  AddTableTabs();

  // The saved tab is restored only once every tab exists, and before currentChanged is connected,
  // so restoring does not run TabChanging; FActiveTab then starts at the restored index.
  RestoreLastPage(kClassName, *FPageControl);
  FActiveTab = FPageControl->currentIndex();
  connect(FPageControl, &QTabWidget::currentChanged, this, [this](int index) { TabChanging(index); });
  ApplyLanguage();
}

void TProjectContentFrame::AddUtilityButtons(QLayout* layout) {
  // Creates a button, connects its click through Guarded to the given member function, and keeps
  // the button with its caption key so ApplyLanguage can retitle it; the button is returned so two
  // of them can be kept in fields.
  const auto add = [&](const char* name, const char* key, auto click) {
    QPushButton* button = NewButton(name, layout);
    connect(button, &QPushButton::clicked, this, Guarded([this, click](bool) { (this->*click)(); }));
    FUtilityButtons.emplace_back(button, key);
    return button;
  };
  using Self = TProjectContentFrame;
  // The order of these calls is the order of the buttons on the Utility tab.
  add("Btn_Downlaod_GatewayTable", "DM_Btn_DownloadGT", &Self::OpenDownloadForm<TGTDownloadForm>);
  add("Btn_DwonloadRoomTable", "DM_Btn_DownloadRT", &Self::OpenDownloadForm<TRTDownloadForm>);
  add("Btn_DownloadDSNameList", "DM_Btn_DownloadDSNL", &Self::OpenDownloadForm<TDSNLDownloadForm>);
  Btn_ExportNameList = add("Btn_ExportNameList", "DM_Btn_ExportNameList", &Self::Btn_ExportNameListClick);
  Btn_ImportNameList = add("Btn_ImportNameList", "DM_Btn_ImportNameList", &Self::Btn_ImportNameListClick);
  add("Btn_DownloadIMNameList", "DM_Btn_DownloadIMNL", &Self::OpenDownloadForm<TIMNLDownloadForm>);
  add("Btn_DownloadVRes", "DM_Btn_DownloadVideoRes", &Self::OpenDownloadForm<TVResDownloadForm>);
  add("Btn_DownloadIMMapGL", "DM_Btn_DownloadIMMapGU", &Self::OpenDownloadForm<TIMMapGLDownloadForm>);
  add("Btn_DownloadAllRes", "DM_Btn_DownloadAllRes", &Self::OpenDownloadForm<TAllResDownloadForm>);
  add("Btn_DownloaIntercomList", "DM_Btn_DownloadIntercomList",
      &Self::OpenDownloadForm<TIntercomListDownloadForm>);
  add("Btn_DownloadSipCfg", "DM_Btn_DownloadSipCfg", &Self::OpenDownloadForm<TSIPCfgDownloadForm>);
  add("Btn_UpgradeFirmware", "DM_Btn_UpgradeFirmware", &Self::OpenDownloadForm<TFirmwareDownloadForm>);
  add("Btn_ExportDSNameList", "DM_Btn_ExportDSNameList", &Self::ExportDSNameLists);
  add("Btn_ExportIMNameList", "DM_Btn_ExportIMNameList", &Self::ExportIMNameLists);
}

template <class Form>
void TProjectContentFrame::OpenDownloadForm() {
  // Each click builds a new modal form on the current project; nothing of it outlives Execute.
  Form form(this);
  form.SetProject(FProject);
  form.Execute();
}

template <class Form>
void TProjectContentFrame::ExportNameLists(const QString& suggestedFile) {
  // Only the chosen file's folder reaches the export form, and the typed file name is dropped; an
  // empty name returns before any form is built.
  const QString fileName =
      AskFileName({TFileDialogKind::Save, NameListFolder(), suggestedFile, kNameListFilter, "csv"});
  if (fileName.isEmpty()) return;
  Form form(this);
  form.SetProject(FProject);
  form.SetFolder(QFileInfo(fileName).absolutePath());
  form.Execute();
}

void TProjectContentFrame::ExportDSNameLists() {
  ExportNameLists<TDSNLExportForm>("DSNameList.csv");
}

void TProjectContentFrame::ExportIMNameLists() {
  ExportNameLists<TIMNLExportForm>("IMNameList.csv");
}

void TProjectContentFrame::AddTableTabs() {
  FGatewayTableFrame = new TGatewayTableFrame;
  FGatewayTableFrame->SetOnChange([this](const std::string& ID) { GatewayTableChange(ID); });
  FRoomTableFrame = new TRoomTableFrame;
  FRoomTableFrame->SetOnChange([this](const std::string& ID, const std::string& kind,
                                      const std::string& ipNodeID) { RoomTableChange(ID, kind, ipNodeID); });
  FNameListFrame = new TNameListFrame;
  FNameListFrame->SetOnChange([this](const std::string& ID, const std::string& kind,
                                     const std::string& ipNodeID) { NameListChange(ID, kind, ipNodeID); });
  Page_GatewayTable = NewTabPage("Page_GatewayTable", FGatewayTableFrame);
  Page_RoomTable = NewTabPage("Page_RoomTable", FRoomTableFrame);
  Page_NameList = NewTabPage("Page_NameList", FNameListFrame);
  // indexOf(Page_Utility) is read anew on each pass, so the tab order becomes property, IP node,
  // building, gateway table, room table, name list, Utility.
  for (QWidget* page : {Page_GatewayTable, Page_RoomTable, Page_NameList})
    FPageControl->insertTab(FPageControl->indexOf(Page_Utility), page, QString());
}

TProjectContentFrame::~TProjectContentFrame() {
  // Stores the shown tab under kClassName for the next instance's RestoreLastPage.
  SaveLastPage(kClassName, *FPageControl);
}

void TProjectContentFrame::ApplyLanguage() {
  // Captions are set by page, not by fixed index, so they stay right wherever a tab sits.
  FPageControl->setTabText(FPageControl->indexOf(Page_Property), Tx("DM_LABEL_ProjectProp"));
  FPageControl->setTabText(FPageControl->indexOf(Page_IPNode), Tx("DM_LABEL_IPNodeConfig"));
  FPageControl->setTabText(FPageControl->indexOf(Page_Building), Tx("DM_LABEL_Building"));
  FPageControl->setTabText(FPageControl->indexOf(Page_GatewayTable), Tx("DM_LABEL_GatewayTable"));
  FPageControl->setTabText(FPageControl->indexOf(Page_RoomTable), Tx("DM_LABEL_RoomTable"));
  FPageControl->setTabText(FPageControl->indexOf(Page_NameList), Tx("DM_LABEL_NameList"));
  FPageControl->setTabText(FPageControl->indexOf(Page_Utility), Tx("DM_LABEL_Utility"));
  for (const auto& [button, key] : FUtilityButtons) button->setText(Tx(key));
  FPropertyFrame->ApplyLanguage();
  FIPNodeFrame->ApplyLanguage();
  FBuildingFrame->ApplyLanguage();
  FGatewayTableFrame->ApplyLanguage();
  FRoomTableFrame->ApplyLanguage();
  FNameListFrame->ApplyLanguage();
}

void TProjectContentFrame::SetProject(TProject* project) {
  // Every child frame gets the new project; the property frame first gets the project frame so its
  // edits can be reported.
  TBaseContentFrame::SetProject(project);
  FPropertyFrame->SetProjectFrame(FProjectFrame);
  FPropertyFrame->SetProject(project);
  FIPNodeFrame->SetProject(project);
  FBuildingFrame->SetProject(project);
  FGatewayTableFrame->SetProject(project);
  FRoomTableFrame->SetProject(project);
  FNameListFrame->SetProject(project);
  // Each table frame has just loaded this project, so no reload is pending.
  FReload_GatewayTable = FReload_RoomTable = FReload_NameList = false;
}

// Every child frame posts its pending edits, not only the shown one.
void TProjectContentFrame::QueryLeave() {
  FPropertyFrame->QueryLeave();
  FIPNodeFrame->QueryLeave();
  FBuildingFrame->QueryLeave();
  FGatewayTableFrame->QueryLeave();
  FRoomTableFrame->QueryLeave();
  FNameListFrame->QueryLeave();
}

// Posts only the tab at index: the IP node and table grids through MakePost, the others through
// QueryLeave. An index that matches no page does nothing.
void TProjectContentFrame::LeaveTab(int index) {
  if (index == FPageControl->indexOf(Page_Property)) FPropertyFrame->QueryLeave();
  if (index == FPageControl->indexOf(Page_IPNode)) FIPNodeFrame->MakePost();
  if (index == FPageControl->indexOf(Page_Building)) FBuildingFrame->QueryLeave();
  if (index == FPageControl->indexOf(Page_GatewayTable)) FGatewayTableFrame->MakePost();
  if (index == FPageControl->indexOf(Page_RoomTable)) FRoomTableFrame->MakePost();
  if (index == FPageControl->indexOf(Page_NameList)) FNameListFrame->MakePost();
}

void TProjectContentFrame::ReloadIfFlagged(const QWidget* tab) {
  // A table frame reloads only when it is the tab being shown and its flag is set, and then the
  // flag is cleared; other flagged tabs wait until they are shown.
  const auto reload = [tab](const QWidget* page, bool& flag, TTableGridFrame* frame) {
    if (tab != page || !flag) return;
    frame->ReloadData();
    flag = false;
  };
  reload(Page_GatewayTable, FReload_GatewayTable, FGatewayTableFrame);
  reload(Page_RoomTable, FReload_RoomTable, FRoomTableFrame);
  reload(Page_NameList, FReload_NameList, FNameListFrame);
}

void TProjectContentFrame::TabChanging(int index) {
  // The tab being left finishes its edits; when it refuses, it stays the active tab.
  if (!RunAction([this] { LeaveTab(FActiveTab); })) {
    // Blocking signals keeps the forced switch back from running TabChanging again.
    const QSignalBlocker blocker(FPageControl);
    FPageControl->setCurrentIndex(FActiveTab);
    return;
  }
  // Only an accepted switch moves FActiveTab, so the next LeaveTab posts the tab that was really
  // shown.
  FActiveTab = index;
  // A table tab with stale data reloads as it appears.
  ReloadIfFlagged(FPageControl->widget(index));
}

// Flags all three table tabs; each reloads when it is next shown, or at once when a caller passes
// it to ReloadIfFlagged.
void TProjectContentFrame::SetTableReloadFlags() {
  FReload_GatewayTable = FReload_RoomTable = FReload_NameList = true;
}

// A guard unit's name or input changed on a table tab: its rows elsewhere follow, and its tree item.
void TProjectContentFrame::GuardUnitChange(const std::string& ID) {
  FIPNodeFrame->UpdateNode(ID);
  FGatewayTableFrame->UpdateNode(ID);
  // The ID is passed both as the row ID and as the IP node ID, with kind "GL".
  FRoomTableFrame->UpdateNode(ID, "GL", ID);
  FNameListFrame->UpdateNode(ID, "GL", ID);
}

void TProjectContentFrame::GatewayTableChange(const std::string& ID) {
  GuardUnitChange(ID);
  // The tree hears of the change only when the ID names an IP node of the project; otherwise only
  // the grids follow.
  if (TIPNode* node = FProject->IPNodes.GetNodeByID(ID)) FProjectFrame->OnUpdateIPNode(*node);
}

void TProjectContentFrame::RoomTableChange(const std::string& ID, const std::string& kind,
                                           const std::string& ipNodeID) {
  // A "GL" row first goes through GuardUnitChange, which updates every grid; in every case the
  // name list shows the row anew and the tree is told.
  if (kind == "GL") GuardUnitChange(ID);
  FNameListFrame->UpdateNode(ID, kind, ipNodeID);
  ReportTableRow(*FProjectFrame, *FProject, ID, kind, ipNodeID);
}

void TProjectContentFrame::NameListChange(const std::string& ID, const std::string& kind,
                                          const std::string& ipNodeID) {
  if (kind == "GL") GuardUnitChange(ID);
  // Mirrors RoomTableChange with the grids swapped: the room table is refreshed, the name list
  // already shows its edit.
  FRoomTableFrame->UpdateNode(ID, kind, ipNodeID);
  ReportTableRow(*FProjectFrame, *FProject, ID, kind, ipNodeID);
}

void TProjectContentFrame::OnAddIPNode(TIPNode& node) {
  // The tree follows at once; the table tabs reload only when next shown.
  FProjectFrame->OnAddIPNode(node);
  SetTableReloadFlags();
}

void TProjectContentFrame::OnUpdateIPNode(TIPNode& node) {
  FProjectFrame->OnUpdateIPNode(node);
  SetTableReloadFlags();
}

void TProjectContentFrame::OnDeleteIPNode(const std::string& ID) {
  FProjectFrame->OnDeleteIPNode(ID);
  SetTableReloadFlags();
}

void TProjectContentFrame::OnAddBuilding(TBuilding& building) {
  // The IP node grid is told of every building change, then the tree.
  FIPNodeFrame->OnBuildingChange();
  FProjectFrame->OnAddBuilding(building);
}

void TProjectContentFrame::OnUpdateBuilding(TBuilding& building) {
  FIPNodeFrame->OnBuildingChange();
  FProjectFrame->OnUpdateBuilding(building);
}

void TProjectContentFrame::OnDeleteBuilding(const std::string& ID) {
  FIPNodeFrame->OnBuildingChange();
  FProjectFrame->OnDeleteBuilding(ID);
  // The building's nodes have none now: the room table's collision marks follow.
  FReload_RoomTable = true;
}

QString TProjectContentFrame::NameListFolder() const {
  // Folder of the project file, or an empty QString when no project frame is set.
  return FProjectFrame != nullptr ? QFileInfo(FProjectFrame->FileName()).absolutePath() : QString();
}

void TProjectContentFrame::Btn_ExportNameListClick() {
  const QString fileName =
      AskFileName({TFileDialogKind::Save, NameListFolder(), kNameListFile, kNameListFilter, "csv"});
  if (fileName.isEmpty()) return;
  // Names the code page cannot hold make the file UTF-8 instead of turning them into question marks.
  if (auto error = WriteFileAtomic(fileName.toStdString(), NameListBytes(FProject->GenExportRoomTable())))
    ShowError(QString::fromStdString(*error));
}

void TProjectContentFrame::Btn_ImportNameListClick() {
  const QString fileName =
      AskFileName({TFileDialogKind::Open, NameListFolder(), kNameListFile, kNameListFilter, QString()});
  if (fileName.isEmpty()) return;
  if (!FProject->ImportNames(fileName.toStdString())) ShowError(fileName + ": not a name list file");
  // The names are in the model now: the project must be saved, and the tree and the grid show them.
  FIPNodeFrame->SetProject(FProject);
  SetTableReloadFlags();
  // Only the shown table tab reloads now; the others keep their flags until shown.
  ReloadIfFlagged(FPageControl->currentWidget());
  FProjectFrame->RefreshCaptions();
  FProjectFrame->ProjectChange();
}

}  // namespace kvz::ui
