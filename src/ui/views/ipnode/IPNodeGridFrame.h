#pragma once

// What both IP node grids share: the record set and its grid, the filter box, the buttons Add, Edit,
// Delete and Check Online, posting a row into the model, deleting a node, and the online check. The
// project page's grid and the building page's grid derive from it.

#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/BaseContentFrameUnit.h"
#include "dataset/MyADODB.h"
#include "device/OnlineCheck.h"
#include "grid/DBGrid.h"
#include "views/ipnode/IPNodeRows.h"

class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kvz::ui {

// How a grid tells its hosting page of a change of the model; the page passes it on to the tree, which
// marks the project modified.
struct TIPNodeReports {
  std::function<void(TIPNode&)> OnAddIPNode;
  std::function<void(TIPNode&)> OnUpdateIPNode;
  std::function<void(const std::string& ID)> OnDeleteIPNode;
};

class TIPNodeGridFrame : public TBaseContentFrame {
  Q_OBJECT
 public:
  ~TIPNodeGridFrame() override;

  void ApplyLanguage() override;
  // Fills the grid from the model.
  void SetProject(TProject* project) override;
  void SetReports(TIPNodeReports reports) { FReports = std::move(reports); }
  // Another page changed the node's input or names: its row follows, without checks.
  void UpdateNode(const std::string& ID);
  // Posts the current row when it is being edited (MakePost) or edited or inserted (QueryLeave).
  void MakePost();
  void QueryLeave() override;

  TMyADODataSet& DataSet() { return MQuery; }
  TDBGrid* Grid() const { return MGrid; }

  // The node types and the IP node views by name, as every grid of IP nodes shows them.
  static std::vector<TGridChoice> NodeTypeChoices();
  static std::vector<TGridChoice> ViewChoices();

 protected:
  TIPNodeGridFrame(TIPNodeGridVariant variant, QWidget* parent);

  // The grid's rows: every node of the project, or only those of a building.
  virtual bool ShowsNode(const TIPNode& node) const = 0;
  virtual std::vector<TGridColumn> Columns() const = 0;
  virtual void NewRecord();
  virtual TIPNode& InsertNode();
  // The nodes the online check asks.
  virtual std::vector<device::TOnlineTarget> CheckTargets() const = 0;
  // Writes a node's check result into its row.
  virtual void WriteCheckResult(int recNo, TIPNodeRowState state) = 0;
  virtual void SetButtonsEnabled(bool enabled);

  void FillGrid();
  std::vector<TGridChoice> ExtendModeChoices() const;
  std::vector<TGridChoice> StateChoices() const;
  // The row values of the page's own writes (ticks, states, addresses): no checks, no model update.
  void WriteRow(int recNo, std::string_view field, TFieldValue value);
  void SetRowState(int recNo, TIPNodeRowState state) { WriteRow(recNo, "State", int32_t{state}); }
  void ShowBusy(bool busy);
  TIPNode* NodeOfRecord(int recNo) const;

  TIPNodeGridVariant FVariant;
  TIPNodeReports FReports;
  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  QHBoxLayout* FButtonPanel = nullptr;
  QPushButton* Btn_Add = nullptr;
  QPushButton* Btn_Edit = nullptr;
  QPushButton* Btn_Delete = nullptr;
  QPushButton* Btn_CheckOnline = nullptr;
  QLineEdit* Edit_Filter = nullptr;
  QProgressBar* FIndicator = nullptr;
  bool FInternalEdit = false;
  std::string FPostType;  // "Insert" or "Edit": the kind of the row being posted
  std::string FDeleteID;

 private:
  void MQueryNewRecord();
  void MQueryBeforePost();
  void MQueryAfterPost();
  void MQueryBeforeDelete();
  void MQueryAfterDelete();
  void Btn_AddClick();
  bool CurrentRowShown() const;
  void Btn_EditClick();
  void Btn_DeleteClick();
  void Btn_CheckOnlineClick();
  void CheckTimerTick();
  void UpdateEditButtons();

  std::unique_ptr<device::TDeviceTransceiver> FDevTransceiver;
  std::unique_ptr<device::TOnlineCheck> FOnlineCheck;  // made with the client
  QTimer FCheckTimer;
};

}  // namespace kvz::ui
