#pragma once

#include "app/BaseContentFrameUnit.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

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

  bool Modified() const { return FModified; }

 private:
  QLabel* Label_Name = nullptr;
  QLabel* Label_Description = nullptr;
  QLabel* Label_Mark = nullptr;
  QLineEdit* Edit_Name = nullptr;
  QPlainTextEdit* Memo_Description = nullptr;
  QPlainTextEdit* Memo_Mark = nullptr;
  QCheckBox* CheckBox_UnicodeEnable = nullptr;
  QCheckBox* CheckBox_RightAlignCode = nullptr;
  bool FModified = false;
  bool FLoading = false;
};

}  // namespace kvz::ui
