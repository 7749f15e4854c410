#pragma once

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace kvz::ui {

// The project's own values as controls: name, description, remark and the two ticks. The new-project
// window and the property tab both show them.
struct TProjectPropertyControls {
  QLabel* Label_Name = nullptr;
  QLabel* Label_Description = nullptr;
  QLabel* Label_Mark = nullptr;
  QLineEdit* Edit_Name = nullptr;
  QPlainTextEdit* Memo_Description = nullptr;
  QPlainTextEdit* Memo_Mark = nullptr;
  QCheckBox* CheckBox_UnicodeEnable = nullptr;
  QCheckBox* CheckBox_RightAlignCode = nullptr;

  // Creates the controls and adds the rows of the three texts.
  void AddTextRows(QFormLayout& layout);
  // Adds the rows of the two ticks (after AddTextRows).
  void AddTickRows(QFormLayout& layout) const;
  void ApplyLanguage() const;
};

}  // namespace kvz::ui
