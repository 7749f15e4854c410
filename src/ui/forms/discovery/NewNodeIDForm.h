#pragma once

#include "app/BaseFormUnit.h"

class QLabel;
class QPushButton;
class QSpinBox;

namespace kvz::ui {

// Asks for the node ID a device is to get.
class TNewNodeIDForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TNewNodeIDForm(QWidget* parent = nullptr);

  void ApplyLanguage() override;
  // The node ID chosen in Edit_NodeID.
  int NewNodeID() const;

 private:
  QLabel* Label_NodeID = nullptr;
  QSpinBox* Edit_NodeID = nullptr;
  QPushButton* Btn_OK = nullptr;
  QPushButton* Btn_Cancel = nullptr;
};

}  // namespace kvz::ui
