#pragma once

// The selection window of a firmware upgrade: the user picks a package, which is checked at once, and ticks
// the IP nodes to upgrade with it.

#include <string>
#include <vector>

#include "app/BaseFormUnit.h"
#include "dataset/MyADODB.h"
#include "grid/DBGrid.h"
#include "project/ProjectData.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kvz::ui {

class TUpgradeSelForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TUpgradeSelForm(QWidget* parent = nullptr);
  ~TUpgradeSelForm() override;

  void ApplyLanguage() override;
  // Lists every IP node of the project, none ticked.
  void SetProject(const TProject* project);

  // After OK: the ticked nodes' IDs from top to bottom, the package and what its check found.
  std::vector<std::string> SelectedIDs() const;
  QString FirmwareFile() const;
  const std::string& DevType() const { return FDevType; }
  const std::string& FirmVersion() const { return FFirmversion; }

  TMyADODataSet& DataSet() { return MQuery; }
  TDBGrid* Grid() const { return MGrid; }

 private:
  void SetColumns();
  void SelectAll(bool selected);
  void Btn_BrowseClick();
  void Btn_OKClick();

  const TProject* FProject = nullptr;
  std::string FDevType;
  std::string FFirmversion;
  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  QPushButton* Btn_SelAll = nullptr;
  QPushButton* Btn_UnSelAll = nullptr;
  QPushButton* Btn_OK = nullptr;
  QLabel* Label_Firmware = nullptr;
  QLineEdit* Edit_Firmware = nullptr;
  QPushButton* Btn_Browse = nullptr;
};

}  // namespace kvz::ui
