/*
 * Builds the widgets every page shares, each with its object name set: buttons, tab pages, spin
 * boxes, a hidden busy bar and the OK and Cancel row, so callers do not repeat the setup.
 */
#include "app/WidgetParts.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kvz::ui {

QPushButton* NewButton(const char* name, QLayout* layout) {
  auto* button = new QPushButton;
  button->setObjectName(name);
  // Without a layout the button stays without a parent until the caller places it.
  if (layout != nullptr) layout->addWidget(button);
  return button;
}

QWidget* NewTabPage(const char* name, QWidget* content) {
  auto* page = new QWidget;
  page->setObjectName(name);
  if (content != nullptr) {
    auto* layout = new QVBoxLayout(page);
    // Zero margins let the content fill the page to its edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
  }
  return page;
}

QProgressBar* NewBusyIndicator() {
  auto* indicator = new QProgressBar;
  indicator->setObjectName("ActivityIndicator");
  // A 0..0 range makes the bar move endlessly instead of showing a percentage.
  indicator->setRange(0, 0);  // busy, no amount
  indicator->setMaximumWidth(120);
  indicator->hide();
  return indicator;
}

QSpinBox* NewSpin(const char* name, int minimum, int maximum, int value) {
  auto* spin = new QSpinBox;
  spin->setObjectName(name);
  // The range is set first, so that a value above the spin box's default maximum of 99, such as
  // 192, is not clipped.
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  return spin;
}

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
