#pragma once

// Parts every page and window builds alike: named buttons, tab pages and number fields, and the OK and
// Cancel row. Each carries its component name as its object name, so tests and screen readers find it.

class QHBoxLayout;
class QLayout;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QWidget;

namespace kvz::ui {

// A button named `name`, added to `layout` when one is given.
QPushButton* NewButton(const char* name, QLayout* layout = nullptr);
// A tab page named `name` that holds `content` edge to edge; an empty page when there is no content.
QWidget* NewTabPage(const char* name, QWidget* content = nullptr);
// The "ActivityIndicator" of a page or panel: a busy bar without amount, hidden until work runs.
QProgressBar* NewBusyIndicator();
QSpinBox* NewSpin(const char* name, int minimum, int maximum, int value);
// Btn_OK (the default button) and Btn_Cancel, right-aligned in one row.
QHBoxLayout* NewOKCancelRow(QPushButton*& ok, QPushButton*& cancel);

}  // namespace kvz::ui
