#pragma once

#include <vector>

#include "app/BaseContentFrameUnit.h"

class QLayout;
class QPushButton;
class QTabWidget;

namespace kvz::ui {

class TBuildingConfigFrame;
class TGatewayTableFrame;
class TIPNodeConfigFrame;
class TNameListFrame;
class TProjectPropertyFrame;
class TRoomTableFrame;

// The page of the project item: the project's properties and the utilities that work on the whole
// project (the download windows, name-list export and import).
class TProjectContentFrame : public TBaseContentFrame {
  Q_OBJECT
 public:
  explicit TProjectContentFrame(QWidget* parent = nullptr);
  ~TProjectContentFrame() override;

  void ApplyLanguage() override;
  void SetProject(TProject* project) override;
  void QueryLeave() override;

  // The grids of the page report their changes here; the tree follows and the other tabs reload.
  void OnAddIPNode(TIPNode& node);
  void OnUpdateIPNode(TIPNode& node);
  void OnDeleteIPNode(const std::string& ID);
  void OnAddBuilding(TBuilding& building);
  void OnUpdateBuilding(TBuilding& building);
  void OnDeleteBuilding(const std::string& ID);

  QTabWidget* PageControl() const { return FPageControl; }
  TIPNodeConfigFrame* IPNodeFrame() const { return FIPNodeFrame; }
  TGatewayTableFrame* GatewayTableFrame() const { return FGatewayTableFrame; }
  TRoomTableFrame* RoomTableFrame() const { return FRoomTableFrame; }
  TNameListFrame* NameListFrame() const { return FNameListFrame; }

 private:
  void TabChanging(int index);
  void LeaveTab(int index);
  void SetTableReloadFlags();
  // The gateway, room-table and name-list tabs, in front of the utility tab.
  void AddTableTabs();
  void ReloadIfFlagged(const QWidget* tab);
  // A row changed on a table tab: the other tabs show the same object anew, and the tree hears of it.
  void GatewayTableChange(const std::string& ID);
  void RoomTableChange(const std::string& ID, const std::string& kind, const std::string& ipNodeID);
  void NameListChange(const std::string& ID, const std::string& kind, const std::string& ipNodeID);
  void GuardUnitChange(const std::string& ID);
  // The Utility tab's buttons in their order, each with what it opens.
  void AddUtilityButtons(QLayout* layout);
  template <class Form>
  void OpenDownloadForm();
  template <class Form>
  void ExportNameLists(const QString& suggestedFile);
  void ExportDSNameLists();
  void ExportIMNameLists();
  void Btn_ExportNameListClick();
  void Btn_ImportNameListClick();
  QString NameListFolder() const;

  QTabWidget* FPageControl = nullptr;
  QWidget* Page_Property = nullptr;
  QWidget* Page_IPNode = nullptr;
  QWidget* Page_Building = nullptr;
  QWidget* Page_Utility = nullptr;
  QWidget* Page_GatewayTable = nullptr;
  QWidget* Page_RoomTable = nullptr;
  QWidget* Page_NameList = nullptr;
  TProjectPropertyFrame* FPropertyFrame = nullptr;
  TIPNodeConfigFrame* FIPNodeFrame = nullptr;
  TBuildingConfigFrame* FBuildingFrame = nullptr;
  TGatewayTableFrame* FGatewayTableFrame = nullptr;
  TRoomTableFrame* FRoomTableFrame = nullptr;
  TNameListFrame* FNameListFrame = nullptr;
  QPushButton* Btn_ExportNameList = nullptr;
  QPushButton* Btn_ImportNameList = nullptr;
  // The Utility tab's buttons with the keys of their captions.
  std::vector<std::pair<QPushButton*, const char*>> FUtilityButtons;
  int FActiveTab = 0;
  // A table tab reloads its data before it is shown again.
  bool FReload_GatewayTable = false;
  bool FReload_RoomTable = false;
  bool FReload_NameList = false;
};

}  // namespace kvz::ui
