#pragma once

// What the room-table, name-list and gateway-table pages share: a record set filled from the model, its
// grid, an optional filter box, and posting a row into the object it stands for. The pages never add or
// delete anything: they edit the input and the name of existing objects and report each change, so that
// the hosting page refreshes the same object on its other tabs and in the tree.

#include <vector>

#include "app/BaseContentFrameUnit.h"
#include "dataset/MyADODB.h"
#include "grid/DBGrid.h"
#include "project/ProjectData.h"

class QLineEdit;

namespace kvz::ui {

class TTableGridFrame : public TBaseContentFrame {
  Q_OBJECT
 public:
  ~TTableGridFrame() override;

  void ApplyLanguage() override;
  // Fills the grid from the model.
  void SetProject(TProject* project) override;
  // Empties the grid and fills it again (the hosting page's reload flag for the tab was set).
  void ReloadData();
  // Posts the current row when it is being edited (MakePost) or edited or inserted (QueryLeave).
  void MakePost();
  void QueryLeave() override;

  TMyADODataSet& DataSet() { return MQuery; }
  TDBGrid* Grid() const { return MGrid; }

 protected:
  TTableGridFrame(std::vector<TMyField> fields, bool withFilter, QWidget* parent);

  virtual void FillRows() = 0;
  virtual std::vector<TGridColumn> Columns() const = 0;
  virtual QString Caption() const = 0;
  // The model object a record stands for, or nullptr when it is gone.
  virtual TBaseDeviceNode* TargetOf(int recNo) const = 0;
  // Copies the target's current values into its record, without checks.
  virtual void CopyTargetToRow(int recNo, const TBaseDeviceNode& target);
  // A posted row reached the model: tell the hosting page.
  virtual void RowChanged() = 0;
  // The rows were filled or a row changed: marks that depend on other rows follow.
  virtual void RowsChanged() {}

  // Copies the object's values into the record whose ID field holds `ID` (nothing when there is none).
  void UpdateRecordOf(const std::string& ID);
  std::string RecordText(int recNo, std::string_view field) const;

  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  QLineEdit* Edit_Filter = nullptr;
  bool FInternalEdit = false;

 private:
  void MQueryAfterPost();
};

}  // namespace kvz::ui
