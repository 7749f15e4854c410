#pragma once

// The choice among the library views that fit a device: the device pages ask it once the device has
// reported its type.

#include <string>
#include <vector>

#include "app/BaseFormUnit.h"
#include "dataset/MyADODB.h"

class QPushButton;

namespace kvz::ui {

class TDBGrid;

class TDevViewSelForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TDevViewSelForm(QWidget* parent = nullptr);
  ~TDevViewSelForm() override;

  void ApplyLanguage() override;
  // The view ID for a device of that type and one of the classes (exact text, letter case and blanks
  // included): empty when no library view fits or the user closes the choice without OK; the only fitting
  // view without asking; otherwise the one the user picks.
  std::string SelView(const std::string& devType, const std::vector<std::string>& devClasses);

  TMyADODataSet& DataSet() { return MQuery; }
  TDBGrid* Grid() const { return MGrid; }

 private:
  void FillFitting(const std::string& devType, const std::vector<std::string>& devClasses);

  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  QPushButton* Btn_OK = nullptr;
};

}  // namespace kvz::ui
