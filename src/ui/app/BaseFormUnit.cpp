/*
 * Builds the modal dialog base, whose parent falls back to the active window, and routes Execute
 * through one shared modal hook.
 */
#include "app/BaseFormUnit.h"

#include <QApplication>

namespace kvz::ui {

namespace {
// Shared by all forms: while it holds a function, no form enters its own event loop.
TBaseForm::TModalRunner gRunner;
}

TBaseForm::TBaseForm(QWidget* parent)
    : QDialog(parent != nullptr ? parent : QApplication::activeWindow(),
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint) {
  setModal(true);
}

int TBaseForm::Execute() {
  return gRunner ? gRunner(*this) : exec();
}

void TBaseForm::SetModalRunner(TModalRunner runner) {
  gRunner = std::move(runner);
}

}  // namespace kvz::ui
