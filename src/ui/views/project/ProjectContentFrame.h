#pragma once

#include <string>

#include "app/BaseContentFrameUnit.h"

class QPushButton;
class QTabWidget;

namespace kvz::ui {

class TBuildingConfigFrame;
class TProjectPropertyFrame;

// The page of the project item: the project's properties, its buildings and the utilities that work on the
// whole project (name-list export and import).
class TProjectContentFrame : public TBaseContentFrame {
  Q_OBJECT
 public:
  explicit TProjectContentFrame(QWidget* parent = nullptr);
  ~TProjectContentFrame() override;

  void ApplyLanguage() override;
  void SetProject(TProject* project) override;
  void QueryLeave() override;

  QTabWidget* PageControl() const { return FPageControl; }

  // The building grid's reports: the tree follows, and so do the building choices of the IP node grid.
  void OnAddBuilding(TBuilding& building);
  void OnUpdateBuilding(TBuilding& building);
  void OnDeleteBuilding(const std::string& ID);

 signals:
  void BuildingsChanged();

 private:
  void TabChanging(int index);
  // Finishes the pending edits of the tab; a refusal ends the action with its message.
  void LeaveTab(const QWidget* tab);
  void Btn_ExportNameListClick();
  void Btn_ImportNameListClick();
  QString NameListFolder() const;

  QTabWidget* FPageControl = nullptr;
  QWidget* Page_Property = nullptr;
  QWidget* Page_Building = nullptr;
  QWidget* Page_Utility = nullptr;
  TProjectPropertyFrame* FPropertyFrame = nullptr;
  TBuildingConfigFrame* FBuildingFrame = nullptr;
  QPushButton* Btn_ExportNameList = nullptr;
  QPushButton* Btn_ImportNameList = nullptr;
  int FActiveTab = 0;
};

}  // namespace kvz::ui
