#pragma once

// Parts the discovery family's windows build alike: read-only grid fields, named buttons and number
// fields, and the OK and Cancel row.

#include "dataset/MyField.h"

class QHBoxLayout;
class QPushButton;
class QSpinBox;

namespace kvz::ui {

// A field the user cannot edit; the windows write it themselves.
TMyField ReadOnlyField(const char* name, TFieldKind kind, int size = 0);
// A field the user ticks.
TMyField TickField(const char* name);
QPushButton* NewButton(const char* name);
QSpinBox* NewSpin(const char* name, int minimum, int maximum, int value);
// Btn_OK (the default button) and Btn_Cancel, right-aligned in one row.
QHBoxLayout* NewOKCancelRow(QPushButton*& ok, QPushButton*& cancel);

}  // namespace kvz::ui
