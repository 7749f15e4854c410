/*
 * Gathers the settings for a new project: the shared property controls, three unit counts and the
 * first three octets of the network. Plan reads every control into a TNewProjectPlan.
 * Btn_SaveClick checks that plan with CheckProjectPlan before accepting, and GetProjectData builds
 * the project from the same Plan once the window has closed. ApplyLanguage sets all texts and runs
 * at the end of the constructor, because it needs every widget to exist first.
 */
#include "forms/project/ProjectPropertyForm.h"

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
#include "project/ProjectText.h"

namespace kvz::ui {

// The range is set before the value because QSpinBox starts with a range of 0 to 99; setting 192
// first would clamp it to 99.
QSpinBox* TProjectPropertyForm::NewSpin(const char* name, int maximum, int value) {
  auto* spin = new QSpinBox;
  spin->setObjectName(name);
  spin->setRange(0, maximum);
  spin->setValue(value);
  return spin;
}

TProjectPropertyForm::TProjectPropertyForm(QWidget* parent) : TBaseForm(parent) {
  setObjectName("ProjectPropertyForm");
  Edit_CSCount = NewSpin("Edit_CSCount", 32, 0);
  Edit_GUCount = NewSpin("Edit_GUCount", 32, 0);
  Edit_DSIMCount = NewSpin("Edit_DSIMCount", 500, 0);
  Edit_IP1 = NewSpin("Edit_IP1", 254, 192);
  Edit_IP2 = NewSpin("Edit_IP2", 254, 168);
  Edit_IP3 = NewSpin("Edit_IP3", 254, 243);
  Label_CSCount = new QLabel;
  Label_GUCount = new QLabel;
  Label_DSIMCount = new QLabel;
  Label_IPSeg = new QLabel;
  auto* ipSeg = new QHBoxLayout;
  for (QSpinBox* octet : {Edit_IP1, Edit_IP2, Edit_IP3}) ipSeg->addWidget(octet);
  // Only the first three octets are edited, which is the /24 network, and this label marks the
  // last octet as left open.
  ipSeg->addWidget(new QLabel(".x"));

  auto* form = new QFormLayout;
  FControls.AddTextRows(*form);
  form->addRow(Label_CSCount, Edit_CSCount);
  form->addRow(Label_GUCount, Edit_GUCount);
  form->addRow(Label_DSIMCount, Edit_DSIMCount);
  form->addRow(Label_IPSeg, ipSeg);
  FControls.AddTickRows(*form);
  Label_CSCount->setBuddy(Edit_CSCount);
  Label_GUCount->setBuddy(Edit_GUCount);
  Label_DSIMCount->setBuddy(Edit_DSIMCount);
  // The IP label's shortcut focuses the first octet. The other two octets have no label of their
  // own, so ApplyLanguage gives them accessible names.
  Label_IPSeg->setBuddy(Edit_IP1);

  Btn_Save = new QPushButton;
  Btn_Save->setObjectName("Btn_Save");
  Btn_Save->setDefault(true);
  Btn_Cancel = new QPushButton;
  Btn_Cancel->setObjectName("Btn_Cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Btn_Save);
  buttons->addWidget(Btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // SetFixedSize holds the window at its layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Btn_Save, &QPushButton::clicked, this, Guarded([this](bool) { Btn_SaveClick(); }));
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplyLanguage();
}

void TProjectPropertyForm::ApplyLanguage() {
  setWindowTitle(Tx("DM_LABEL_ProjectProp"));
  FControls.ApplyLanguage();
  Label_CSCount->setText(Tx("DM_LABEL_CSCount"));
  Label_GUCount->setText(Tx("DM_LABEL_GUCount"));
  Label_DSIMCount->setText(Tx("DM_LABEL_DSIMCount"));
  Label_IPSeg->setText(Tx("DM_LABEL_IPSeg"));
  Edit_IP2->setAccessibleName(Tx("DM_LABEL_IPSeg") + " 2");
  Edit_IP3->setAccessibleName(Tx("DM_LABEL_IPSeg") + " 3");
  Btn_Save->setText(Tx("DM_Btn_Save"));
  Btn_Cancel->setText(Tx("DM_Btn_Cancel"));
}

TNewProjectPlan TProjectPropertyForm::Plan() const {
  TNewProjectPlan plan;
  // Text fields pass through WithoutControlChars before they reach the plan, and Memo_Mark fills
  // Brief.
  plan.Name = WithoutControlChars(FControls.Edit_Name->text().toStdString());
  plan.Description = WithoutControlChars(FControls.Memo_Description->toPlainText().toStdString());
  plan.Brief = WithoutControlChars(FControls.Memo_Mark->toPlainText().toStdString());
  plan.CSCount = Edit_CSCount->value();
  plan.GUCount = Edit_GUCount->value();
  plan.DSIMCount = Edit_DSIMCount->value();
  plan.IP1 = Edit_IP1->value();
  plan.IP2 = Edit_IP2->value();
  plan.IP3 = Edit_IP3->value();
  plan.EnableUnicode = FControls.CheckBox_UnicodeEnable->isChecked();
  plan.RightAlignCode = FControls.CheckBox_RightAlignCode->isChecked();
  return plan;
}

std::unique_ptr<TProject> TProjectPropertyForm::GetProjectData() const {
  // The call is qualified with kvz:: because the member of the same name hides the namespace
  // function. The project is built from a fresh Plan on each call, so it reflects the controls as
  // they are now.
  return kvz::GetProjectData(Plan());
}

void TProjectPropertyForm::Btn_SaveClick() {
  // Counts the plan cannot number are refused here, while the user can still change them.
  if (const std::optional<std::string> problem = CheckProjectPlan(Plan()))
    ShowError(QString::fromStdString(*problem));
  accept();
}

}  // namespace kvz::ui
