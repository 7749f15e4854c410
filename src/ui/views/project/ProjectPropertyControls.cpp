/*
 * Builds the project's text and tick controls into a form layout supplied by the caller.
 * AddTextRows creates every control and adds the three text rows, AddTickRows then adds the two
 * checkboxes, and ApplyLanguage fills in the captions. Both later calls dereference pointers that
 * AddTextRows sets, so it must run first.
 */
#include "views/project/ProjectPropertyControls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/UiText.h"

namespace kvz::ui {

namespace {

// Creates a widget with its object name set; it has no parent until a layout takes it.
template <typename T>
T* Named(const char* name) {
  auto* widget = new T;
  widget->setObjectName(name);
  return widget;
}

// The label's text comes later from ApplyLanguage; the buddy lets the label's mnemonic move focus
// to the control.
QLabel* BuddyLabel(QWidget* buddy) {
  auto* label = new QLabel;
  label->setBuddy(buddy);
  return label;
}

}  // namespace

void TProjectPropertyControls::AddTextRows(QFormLayout& layout) {
  Edit_Name = Named<QLineEdit>("Edit_Name");
  Memo_Description = Named<QPlainTextEdit>("Memo_Description");
  Memo_Mark = Named<QPlainTextEdit>("Memo_Mark");
  for (QPlainTextEdit* memo : {Memo_Description, Memo_Mark}) memo->setFixedHeight(72);
  CheckBox_UnicodeEnable = Named<QCheckBox>("CheckBox_UnicodeEnable");
  CheckBox_RightAlignCode = Named<QCheckBox>("CheckBox_RightAlignCode");
  Label_Name = BuddyLabel(Edit_Name);
  Label_Description = BuddyLabel(Memo_Description);
  Label_Mark = BuddyLabel(Memo_Mark);
  layout.addRow(Label_Name, Edit_Name);
  layout.addRow(Label_Description, Memo_Description);
  layout.addRow(Label_Mark, Memo_Mark);
}

void TProjectPropertyControls::AddTickRows(QFormLayout& layout) const {
  layout.addRow(CheckBox_UnicodeEnable);
  layout.addRow(CheckBox_RightAlignCode);
}

void TProjectPropertyControls::ApplyLanguage() const {
  Label_Name->setText(Tx("DM_LABEL_Name"));
  Label_Description->setText(Tx("DM_LABEL_Description"));
  Label_Mark->setText(Tx("DM_LABEL_Mark"));
  Memo_Description->setAccessibleName(Tx("DM_LABEL_Description"));
  Memo_Mark->setAccessibleName(Tx("DM_LABEL_Mark"));
  CheckBox_UnicodeEnable->setText(Tx("DM_LABEL_UnicodeEnable"));
  CheckBox_RightAlignCode->setText(Tx("DM_LABEL_RightAlignCode"));
}

}  // namespace kvz::ui
