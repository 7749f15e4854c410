/*
 * A small dialog asking for one node ID between 1 and 500. The caller runs Execute and reads
 * NewNodeID when it returns Accepted.
 */
#include "forms/discovery/NewNodeIDForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/UiText.h"
#include "forms/discovery/FormParts.h"

namespace kvz::ui {

TNewNodeIDForm::TNewNodeIDForm(QWidget* parent) : TBaseForm(parent) {
  setObjectName("NewNodeIDForm");
  // The spin box bounds the value to 1 to 500 and starts at 1, so NewNodeID never needs a check.
  Edit_NodeID = NewSpin("Edit_NodeID", 1, 500, 1);
  Label_NodeID = new QLabel;
  Label_NodeID->setBuddy(Edit_NodeID);
  auto* form = new QFormLayout;
  form->addRow(Label_NodeID, Edit_NodeID);

  QHBoxLayout* buttons = NewOKCancelRow(Btn_OK, Btn_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // The fixed size constraint keeps the dialog at the size its layout needs.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // OK and Cancel only close the dialog; the value is read afterwards through NewNodeID.
  connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplyLanguage();
}

void TNewNodeIDForm::ApplyLanguage() {
  setWindowTitle(Tx("DM_LABEL_InputNewNodeID"));
  Label_NodeID->setText(Tx("DM_LABEL_NewNodeID"));
  Btn_OK->setText(Tx("APP_Btn_OK"));
  Btn_Cancel->setText(Tx("APP_Btn_Cancel"));
}

int TNewNodeIDForm::NewNodeID() const {
  return Edit_NodeID->value();
}

}  // namespace kvz::ui
