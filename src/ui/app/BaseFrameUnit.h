#pragma once

#include <QFrame>

namespace kvz::ui {

// Base of every embedded frame. Like TBaseForm, a derived frame calls ApplyLanguage at the end of its
// constructor; a language switch calls it again on the frames that are shown.
class TBaseFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TBaseFrame(QWidget* parent = nullptr) : QFrame(parent) {}

  virtual void ApplyLanguage() {}
};

}  // namespace kvz::ui
