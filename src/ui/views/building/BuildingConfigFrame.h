#pragma once

#include <string>

#include "app/BaseFrameUnit.h"
#include "dataset/MyADODB.h"
#include "project/ProjectData.h"

class QPushButton;

namespace kvz::ui {

class TDBGrid;
class TProjectContentFrame;

// The buildings of the site in one grid: add, rename and delete them. Every change goes into the model when
// its row is posted and is reported to the project page, which keeps the tree and the IP node grid in step.
class TBuildingConfigFrame : public TBaseFrame {
  Q_OBJECT
 public:
  explicit TBuildingConfigFrame(QWidget* parent = nullptr);
  ~TBuildingConfigFrame() override;

  void ApplyLanguage() override;
  void SetContentFrame(TProjectContentFrame* frame) { FContentFrame = frame; }
  void SetProject(TProject* project);
  // Posts a row being edited or inserted; a refused post ends the action with its message.
  void QueryLeave();

  TDBGrid* Grid() const { return MGrid; }

 private:
  void Btn_AddClick();
  void Btn_EditClick();
  void Btn_DeleteClick();
  void MQueryBeforePost();
  void MQueryAfterPost();
  void MQueryAfterDelete();
  void AddBuilding();
  void UpdateBuilding();
  void EditCurrentRow();
  void UpdateButtons();

  TProject* FProject = nullptr;
  TProjectContentFrame* FContentFrame = nullptr;
  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  QPushButton* Btn_Add = nullptr;
  QPushButton* Btn_Delete = nullptr;
  QPushButton* Btn_Edit = nullptr;
  bool FInternalEdit = false;
  std::string FPostType;  // "Insert" or "Edit": what the row being posted was
  std::string FDeleteID;
};

}  // namespace kvz::ui
