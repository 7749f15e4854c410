#include "views/project/ProjectPropertyFrame.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/UiText.h"
#include "views/project/ProjectViewFrame.h"

namespace kvz::ui {

TProjectPropertyFrame::TProjectPropertyFrame(QWidget* parent) : TBaseContentFrame(parent) {
  setObjectName("ProjectPropertyFrame");
  Edit_Name = new QLineEdit;
  Edit_Name->setObjectName("Edit_Name");
  Memo_Description = new QPlainTextEdit;
  Memo_Description->setObjectName("Memo_Description");
  Memo_Mark = new QPlainTextEdit;
  Memo_Mark->setObjectName("Memo_Mark");
  CheckBox_UnicodeEnable = new QCheckBox;
  CheckBox_UnicodeEnable->setObjectName("CheckBox_UnicodeEnable");
  CheckBox_RightAlignCode = new QCheckBox;
  CheckBox_RightAlignCode->setObjectName("CheckBox_RightAlignCode");
  Label_Name = new QLabel;
  Label_Description = new QLabel;
  Label_Mark = new QLabel;
  Label_Name->setBuddy(Edit_Name);
  Label_Description->setBuddy(Memo_Description);
  Label_Mark->setBuddy(Memo_Mark);

  auto* layout = new QFormLayout(this);
  layout->addRow(Label_Name, Edit_Name);
  layout->addRow(Label_Description, Memo_Description);
  layout->addRow(Label_Mark, Memo_Mark);
  layout->addRow(CheckBox_UnicodeEnable);
  layout->addRow(CheckBox_RightAlignCode);

  auto changed = [this] { FModified = FModified || !FLoading; };
  connect(Edit_Name, &QLineEdit::textChanged, this, changed);
  connect(Memo_Description, &QPlainTextEdit::textChanged, this, changed);
  connect(Memo_Mark, &QPlainTextEdit::textChanged, this, changed);
  connect(CheckBox_UnicodeEnable, &QCheckBox::toggled, this, changed);
  connect(CheckBox_RightAlignCode, &QCheckBox::toggled, this, changed);
  ApplyLanguage();
}

void TProjectPropertyFrame::ApplyLanguage() {
  Label_Name->setText(Tx("DM_LABEL_Name"));
  Label_Description->setText(Tx("DM_LABEL_Description"));
  Label_Mark->setText(Tx("DM_LABEL_Mark"));
  Memo_Description->setAccessibleName(Tx("DM_LABEL_Description"));
  Memo_Mark->setAccessibleName(Tx("DM_LABEL_Mark"));
  CheckBox_UnicodeEnable->setText(Tx("DM_LABEL_UnicodeEnable"));
  CheckBox_RightAlignCode->setText(Tx("DM_LABEL_RightAlignCode"));
}

void TProjectPropertyFrame::SetProject(TProject* project) {
  TBaseContentFrame::SetProject(project);
  FLoading = true;
  Edit_Name->setText(QString::fromStdString(project->Name));
  Memo_Description->setPlainText(QString::fromStdString(project->Description));
  Memo_Mark->setPlainText(QString::fromStdString(project->Brief));
  CheckBox_UnicodeEnable->setChecked(project->EnableUnicode);
  CheckBox_RightAlignCode->setChecked(project->RightAlignCode);
  FLoading = false;
  FModified = false;
}

void TProjectPropertyFrame::QueryLeave() {
  if (!FModified || FProject == nullptr) return;
  FProject->Name = Edit_Name->text().toStdString();
  FProject->Description = Memo_Description->toPlainText().toStdString();
  FProject->Brief = Memo_Mark->toPlainText().toStdString();
  FProject->EnableUnicode = CheckBox_UnicodeEnable->isChecked();
  FProject->RightAlignCode = CheckBox_RightAlignCode->isChecked();
  FModified = false;
  if (FProjectFrame != nullptr) FProjectFrame->OnUpdateProject();
}

}  // namespace kvz::ui
