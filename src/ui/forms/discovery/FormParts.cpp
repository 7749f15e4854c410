/*
 * Small builders the discovery windows share, so their grid fields, named widgets and button rows
 * come out alike. The caller places the widgets and connects their signals.
 */
#include "forms/discovery/FormParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

namespace kvz::ui {

TMyField ReadOnlyField(const char* name, TFieldKind kind, int size) {
  TMyField field;
  field.FieldName = name;
  field.Kind = kind;
  field.Size = size;
  field.ReadOnly = true;
  return field;
}

TMyField TickField(const char* name) {
  TMyField field = ReadOnlyField(name, TFieldKind::fkBoolean);
  // Built through ReadOnlyField for the kind and a zero size, then made writable again.
  field.ReadOnly = false;
  return field;
}

QPushButton* NewButton(const char* name) {
  auto* button = new QPushButton;
  button->setObjectName(name);
  return button;
}

QSpinBox* NewSpin(const char* name, int minimum, int maximum, int value) {
  auto* spin = new QSpinBox;
  spin->setObjectName(name);
  // The range is set before the value because setValue clamps to the range in force. Against the
  // default 0 to 99, a value of 500 would become 99.
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  return spin;
}

// The two buttons come back through the reference parameters; the stretch pushes them to the
// right.
QHBoxLayout* NewOKCancelRow(QPushButton*& ok, QPushButton*& cancel) {
  ok = NewButton("Btn_OK");
  ok->setDefault(true);
  cancel = NewButton("Btn_Cancel");
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

}  // namespace kvz::ui
