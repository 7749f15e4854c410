#pragma once

#include <string>

#include "app/BaseContentFrameUnit.h"

class QTabWidget;

namespace kvz::ui {

class TBuildingDSListFrame;
class TBuildingIMListFrame;

// The page of a building item: the building's IP nodes, and its door stations and indoor monitors across
// those nodes. A list tab whose nodes changed is filled again when it is shown next.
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

 private:
  // The building's IP node grid, in FIPNodeHost; the page hands it the project, the building and itself
  // like its other frames, and it reports its changes back through the page.
  void CreateIPNodeGrid();
  TBaseContentFrame* FrameOnTab(const QWidget* tab) const;
  void SetReloadFlags();
  void TabChanging(int index);
  void ReloadIfFlagged(const QWidget* tab);

  QTabWidget* FPageControl = nullptr;
  QWidget* Page_IPNode = nullptr;
  QWidget* Page_DoorStation = nullptr;
  QWidget* Page_IndoorMonitor = nullptr;
  QWidget* FIPNodeHost = nullptr;
  TBaseContentFrame* FIPNodeFrame = nullptr;
  TBuildingDSListFrame* FDSListFrame = nullptr;
  TBuildingIMListFrame* FIMListFrame = nullptr;
  bool FReload_DSList = false;
  bool FReload_IMList = false;
  int FActiveTab = 0;
};

}  // namespace kvz::ui
