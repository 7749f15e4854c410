#pragma once

#include "app/BaseContentFrameUnit.h"
#include "views/project/ProjectPropertyControls.h"

namespace kvz::ui {

// The project's name, description, remark and the two ticks, as a tab of the project page. The values go
// back into the project when the tab is left.
class TProjectPropertyFrame : public TBaseContentFrame {
  Q_OBJECT
 public:
  explicit TProjectPropertyFrame(QWidget* parent = nullptr);

  void ApplyLanguage() override;
  void SetProject(TProject* project) override;
  // Writes the changed values back and reports the change, so the project is marked modified.
  void QueryLeave() override;

 private:
  TProjectPropertyControls FControls;
  bool FModified = false;
  bool FLoading = false;
};

}  // namespace kvz::ui
