#pragma once

#include <memory>

#include "app/BaseFormUnit.h"
#include "project/ProjectPlan.h"
#include "views/project/ProjectPropertyControls.h"

class QLabel;
class QPushButton;
class QSpinBox;

namespace kvz::ui {

// The new-project window: the project's properties, and how many common stations, guard units and
// door-station-and-indoor-monitor units the installation has in which /24 network. Save closes it with
// OK only for counts the address plan can number.
class TProjectPropertyForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TProjectPropertyForm(QWidget* parent = nullptr);

  void ApplyLanguage() override;

  // What the window holds, as the address plan reads it.
  TNewProjectPlan Plan() const;
  // The new project with its IP nodes (after the window closed with OK).
  std::unique_ptr<TProject> GetProjectData() const;

 private:
  void Btn_SaveClick();
  QSpinBox* NewSpin(const char* name, int maximum, int value);

  TProjectPropertyControls FControls;
  QLabel* Label_CSCount = nullptr;
  QLabel* Label_GUCount = nullptr;
  QLabel* Label_DSIMCount = nullptr;
  QLabel* Label_IPSeg = nullptr;
  QSpinBox* Edit_CSCount = nullptr;
  QSpinBox* Edit_GUCount = nullptr;
  QSpinBox* Edit_DSIMCount = nullptr;
  QSpinBox* Edit_IP1 = nullptr;
  QSpinBox* Edit_IP2 = nullptr;
  QSpinBox* Edit_IP3 = nullptr;
  QPushButton* Btn_Save = nullptr;
  QPushButton* Btn_Cancel = nullptr;
};

}  // namespace kvz::ui
