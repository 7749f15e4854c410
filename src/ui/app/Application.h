#pragma once

#include <QApplication>

namespace kvz::ui {

// The application object. Its event dispatch is the last place where a user action can end: an
// abandoned action (ShowError) is swallowed there and any other error is shown with its text, so the
// program always goes back to waiting for the next action.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kvz::ui
