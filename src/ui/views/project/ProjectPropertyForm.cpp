/*
 * A fixed-size dialog that collects a new project's plan: name, description, remark, three counts,
 * the first three IP octets and two ticks. Plan reads the controls into a TNewProjectPlan, and
 * GetProjectData builds a project from that plan. Both therefore reflect the controls at the
 * moment of the call. Save checks the plan, and Cancel rejects.
 */
#include "views/project/ProjectPropertyForm.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/AppMessageUnit.h"
#include "app/UiText.h"

namespace kvz::ui {

namespace {

QLabel* BuddyLabel(QWidget* buddy) {
  auto* label = new QLabel;
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// Spin box ranging from 0 to maximum and starting at value; the IP octets use 254 as their maximum
// and 192, 168, 243 as their defaults.
QSpinBox* TProjectPropertyForm::NewSpin(const char* name, int maximum, int value) {
  auto* spin = new QSpinBox;
  spin->setObjectName(name);
  spin->setRange(0, maximum);
  spin->setValue(value);
  return spin;
}

TProjectPropertyForm::TProjectPropertyForm(QWidget* parent) : TBaseForm(parent) {
  setObjectName("ProjectPropertyForm");
  Edit_Name = new QLineEdit;
  Edit_Name->setObjectName("Edit_Name");
  Memo_Description = new QPlainTextEdit;
  Memo_Description->setObjectName("Memo_Description");
  Memo_Mark = new QPlainTextEdit;
  Memo_Mark->setObjectName("Memo_Mark");
  // Both memos get a fixed height of 60 inside the fixed-size dialog.
  for (QPlainTextEdit* memo : {Memo_Description, Memo_Mark}) memo->setFixedHeight(60);
  Edit_CSCount = NewSpin("Edit_CSCount", 32, 0);
  Edit_GUCount = NewSpin("Edit_GUCount", 32, 0);
  Edit_DSIMCount = NewSpin("Edit_DSIMCount", 500, 0);
  Edit_IP1 = NewSpin("Edit_IP1", 254, 192);
  Edit_IP2 = NewSpin("Edit_IP2", 254, 168);
  Edit_IP3 = NewSpin("Edit_IP3", 254, 243);
  CheckBox_UnicodeEnable = new QCheckBox;
  CheckBox_UnicodeEnable->setObjectName("CheckBox_UnicodeEnable");
  CheckBox_RightAlignCode = new QCheckBox;
  CheckBox_RightAlignCode->setObjectName("CheckBox_RightAlignCode");
  Btn_Save = new QPushButton;
  Btn_Save->setObjectName("Btn_Save");
  // Made the default button, so Enter in a line edit presses Save.
  Btn_Save->setDefault(true);
  Btn_Cancel = new QPushButton;
  Btn_Cancel->setObjectName("Btn_Cancel");

  Label_Name = BuddyLabel(Edit_Name);
  Label_Description = BuddyLabel(Memo_Description);
  Label_Mark = BuddyLabel(Memo_Mark);
  Label_CSCount = BuddyLabel(Edit_CSCount);
  Label_GUCount = BuddyLabel(Edit_GUCount);
  Label_DSIMCount = BuddyLabel(Edit_DSIMCount);
  // The IP row's label points at the first octet; the second and third octets get accessible names
  // in ApplyLanguage instead.
  Label_IPSeg = BuddyLabel(Edit_IP1);

  auto* ipSeg = new QHBoxLayout;
  for (QSpinBox* octet : {Edit_IP1, Edit_IP2, Edit_IP3}) ipSeg->addWidget(octet);
  // The fourth octet is not asked for: the row shows the three octets followed by a fixed ".x".
  ipSeg->addWidget(new QLabel(".x"));
  auto* form = new QFormLayout;
  form->addRow(Label_Name, Edit_Name);
  form->addRow(Label_Description, Memo_Description);
  form->addRow(Label_Mark, Memo_Mark);
  form->addRow(Label_CSCount, Edit_CSCount);
  form->addRow(Label_GUCount, Edit_GUCount);
  form->addRow(Label_DSIMCount, Edit_DSIMCount);
  form->addRow(Label_IPSeg, ipSeg);
  form->addRow(CheckBox_UnicodeEnable);
  form->addRow(CheckBox_RightAlignCode);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Btn_Save);
  buttons->addWidget(Btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // The dialog takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Save runs through Guarded; Cancel rejects at once without checking anything.
  connect(Btn_Save, &QPushButton::clicked, this, Guarded([this](bool) { Btn_SaveClick(); }));
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplyLanguage();
}

void TProjectPropertyForm::ApplyLanguage() {
  setWindowTitle(Tx("DM_LABEL_ProjectProp"));
  Label_Name->setText(Tx("DM_LABEL_Name"));
  Label_Description->setText(Tx("DM_LABEL_Description"));
  Label_Mark->setText(Tx("DM_LABEL_Mark"));
  Label_CSCount->setText(Tx("DM_LABEL_CSCount"));
  Label_GUCount->setText(Tx("DM_LABEL_GUCount"));
  Label_DSIMCount->setText(Tx("DM_LABEL_DSIMCount"));
  Label_IPSeg->setText(Tx("DM_LABEL_IPSeg"));
  Edit_IP2->setAccessibleName(Tx("DM_LABEL_IPSeg") + " 2");
  Edit_IP3->setAccessibleName(Tx("DM_LABEL_IPSeg") + " 3");
  CheckBox_UnicodeEnable->setText(Tx("DM_LABEL_UnicodeEnable"));
  CheckBox_RightAlignCode->setText(Tx("DM_LABEL_RightAlignCode"));
  Btn_Save->setText(Tx("DM_Btn_Save"));
  Btn_Cancel->setText(Tx("DM_Btn_Cancel"));
}

// Reads every control as it is now and caches nothing, so calls made before and after an edit give
// different plans.
TNewProjectPlan TProjectPropertyForm::Plan() const {
  TNewProjectPlan plan;
  plan.Name = Edit_Name->text().toStdString();
  plan.Description = Memo_Description->toPlainText().toStdString();
  plan.Brief = Memo_Mark->toPlainText().toStdString();
  plan.CSCount = Edit_CSCount->value();
  plan.GUCount = Edit_GUCount->value();
  plan.DSIMCount = Edit_DSIMCount->value();
  plan.IP1 = Edit_IP1->value();
  plan.IP2 = Edit_IP2->value();
  plan.IP3 = Edit_IP3->value();
  plan.EnableUnicode = CheckBox_UnicodeEnable->isChecked();
  plan.RightAlignCode = CheckBox_RightAlignCode->isChecked();
  return plan;
}

std::unique_ptr<TProject> TProjectPropertyForm::GetProjectData() const {
  // Builds the project from a fresh Plan, so it reflects the controls at the time of the call; the
  // caller owns the result.
  return kvz::GetProjectData(Plan());
}

void TProjectPropertyForm::Btn_SaveClick() {
  // Counts the plan cannot number are refused here, while the user can still change them.
  if (const std::optional<std::string> problem = CheckProjectPlan(Plan()))
    ShowError(QString::fromStdString(*problem));
  accept();
}

}  // namespace kvz::ui
