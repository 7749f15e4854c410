/*
 * Runs every event dispatch inside RunAction and returns whether Qt reported the event handled.
 */
#include "app/Application.h"

#include "app/AppMessageUnit.h"

namespace kvz::ui {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  RunAction([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace kvz::ui
