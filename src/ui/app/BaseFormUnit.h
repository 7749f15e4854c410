#pragma once

#include <QDialog>

#include <functional>

namespace kvz::ui {

// Base of every dialog window: fixed border, title bar with a close button only, centred, modal. A
// derived window builds its layout and then calls ApplyLanguage at the end of its constructor (a base
// constructor cannot reach the derived texts), so every window opens in the current language.
class TBaseForm : public QDialog {
  Q_OBJECT
 public:
  explicit TBaseForm(QWidget* parent = nullptr);

  // Sets every visible text from the current language.
  virtual void ApplyLanguage() {}

  // Shows the window modally and returns QDialog::Accepted or Rejected.
  int Execute();

  // Tests drive modal windows through this hook: it receives the window in place of a person and returns
  // the result. An empty function brings the real modal loop back.
  using TModalRunner = std::function<int(TBaseForm&)>;
  static void SetModalRunner(TModalRunner runner);
};

}  // namespace kvz::ui
