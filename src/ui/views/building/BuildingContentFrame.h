#pragma once

#include <string>

#include "app/BaseContentFrameUnit.h"

class QTabWidget;

namespace kvz::ui {

class TBuildingDSListFrame;
class TBuildingIMListFrame;
class TIPNodeConfig_BuildingFrame;
class TNameListFrame;
class TRoomTableFrame;

// The page of a building item: the building's IP nodes, its door stations and indoor monitors across those
// nodes, and its room table and name list. A list tab whose nodes changed is filled again when it is shown
// next; an edited row shows at once on the other tabs that list the same object.
class TBuildingContentFrame : public TBaseContentFrame {
  Q_OBJECT
 public:
  explicit TBuildingContentFrame(QWidget* parent = nullptr);
  ~TBuildingContentFrame() override;

  void ApplyLanguage() override;
  void SetProject(TProject* project) override;
  void SetRefObj(const TRefObj& refObj) override;
  void QueryLeave() override;

  // The IP node grid's reports: the tree follows, and the device lists are filled again when next shown.
  void OnAddIPNode(TIPNode& node);
  void OnUpdateIPNode(TIPNode& node);
  void OnDeleteIPNode(const std::string& ID);

  QTabWidget* PageControl() const { return FPageControl; }
  TBuildingDSListFrame* DSListFrame() const { return FDSListFrame; }
  TBuildingIMListFrame* IMListFrame() const { return FIMListFrame; }
  TRoomTableFrame* RoomTableFrame() const { return FRoomTableFrame; }
  TNameListFrame* NameListFrame() const { return FNameListFrame; }

 private:
  // The building's IP node grid, in FIPNodeHost; the page hands it the project, the building and itself
  // like its other frames, and it reports its changes back through the page.
  void CreateIPNodeGrid();
  TBaseContentFrame* FrameOnTab(const QWidget* tab) const;
  void SetReloadFlags();
  void TabChanging(int index);
  void ReloadIfFlagged(const QWidget* tab);
  // A row changed on one tab: the tabs listing the same object show it anew.
  void ConnectRowChanges();
  void DeviceListChange(const std::string& ID, const std::string& kind, const std::string& ipNodeID);
  void RoomTableChange(const std::string& ID, const std::string& kind, const std::string& ipNodeID);
  void NameListChange(const std::string& ID, const std::string& kind, const std::string& ipNodeID);

  QTabWidget* FPageControl = nullptr;
  QWidget* Page_IPNode = nullptr;
  QWidget* Page_DoorStation = nullptr;
  QWidget* Page_IndoorMonitor = nullptr;
  QWidget* Page_RoomTable = nullptr;
  QWidget* Page_NameList = nullptr;
  QWidget* FIPNodeHost = nullptr;
  TIPNodeConfig_BuildingFrame* FIPNodeFrame = nullptr;
  TBuildingDSListFrame* FDSListFrame = nullptr;
  TBuildingIMListFrame* FIMListFrame = nullptr;
  TRoomTableFrame* FRoomTableFrame = nullptr;
  TNameListFrame* FNameListFrame = nullptr;
  bool FReload_DSList = false;
  bool FReload_IMList = false;
  bool FReload_NameList = false;
  bool FReload_RoomTable = false;
  int FActiveTab = 0;
};

}  // namespace kvz::ui
