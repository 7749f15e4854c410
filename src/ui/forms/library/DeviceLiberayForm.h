#pragma once

// The device library window: lists the views of the library, imports view files into it and removes
// entries. The library changes only here, while no project is open.

#include "app/BaseFormUnit.h"
#include "dataset/MyADODB.h"

class QLabel;
class QPushButton;

namespace kvz::ui {

class TDBGrid;

class TDeviceLiberayForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TDeviceLiberayForm(QWidget* parent = nullptr);
  ~TDeviceLiberayForm() override;

  void ApplyLanguage() override;

  TMyADODataSet& DataSet() { return MQuery; }
  TDBGrid* Grid() const { return MGrid; }

 private:
  void FillLibrary();
  void ShowLoadWarnings();
  void Btn_ImportClick();
  void Btn_RemoveClick();

  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  // The entries the library left out when it was loaded: they are not listed and cannot be removed here.
  QLabel* LB_LoadWarnings = nullptr;
  QPushButton* Btn_Import = nullptr;
  QPushButton* Btn_Remove = nullptr;
  QPushButton* Btn_Close = nullptr;
};

}  // namespace kvz::ui
