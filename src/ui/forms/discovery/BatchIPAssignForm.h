#pragma once

// The batch IP window: the user ticks project IP nodes and gives a starting address, mask and gateway; the
// k-th ticked row (in row order, from 0) is to get the starting address with k added to its last number.
// Each ticked row shows the address it will get, and a mark when another node already has that address.

#include <string>
#include <vector>

#include "app/BaseFormUnit.h"
#include "dataset/MyADODB.h"
#include "project/ProjectData.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace kvz::ui {

class TDBGrid;

class TBatchIPAssignForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TBatchIPAssignForm(QWidget* parent = nullptr);
  ~TBatchIPAssignForm() override;

  void ApplyLanguage() override;
  // Fills the building names and one row per IP node of the project, in the project's order.
  void SetProject(TProject* project);

  // The object IDs of the ticked IP nodes, in row order.
  std::vector<std::string> SelectedNodeIDs() const;
  // The twelve number fields as dotted text.
  std::string StartIP() const;
  std::string Mask() const;
  std::string Gateway() const;
  // The address of the k-th ticked row (k from 0): the starting address with k added to its last number.
  std::string AssignedIP(int k) const;

 private:
  void Btn_SelectClick(bool selected);
  void Btn_OKClick();
  void SetColumns();
  void AppendNodeRow(const TIPNode& node);
  // Writes into each row the address it will get and whether another node already has it.
  void ShowNewAddresses();
  // True when `IP` is the present address of a row that keeps it (a row not ticked).
  bool HeldByUntickedRow(const std::string& IP) const;
  int SelectedCount() const;
  bool IsSelected(int recNo) const;

  TMyADODataSet MQuery;
  TDBGrid* MGrid = nullptr;
  TProject* FProject = nullptr;
  QLabel* Label_SelByType = nullptr;
  QComboBox* Cmb_SelByType = nullptr;
  QPushButton* Btn_Select = nullptr;
  QPushButton* Btn_UnSelect = nullptr;
  QLabel* Label_Start = nullptr;
  QLabel* Label_IP = nullptr;
  QLabel* Label_Mask = nullptr;
  QLabel* Label_Gateway = nullptr;
  QSpinBox* Edit_IP1 = nullptr;
  QSpinBox* Edit_IP2 = nullptr;
  QSpinBox* Edit_IP3 = nullptr;
  QSpinBox* Edit_IP4 = nullptr;
  QSpinBox* Edit_Mask1 = nullptr;
  QSpinBox* Edit_Mask2 = nullptr;
  QSpinBox* Edit_Mask3 = nullptr;
  QSpinBox* Edit_Mask4 = nullptr;
  QSpinBox* Edit_Gateway1 = nullptr;
  QSpinBox* Edit_Gateway2 = nullptr;
  QSpinBox* Edit_Gateway3 = nullptr;
  QSpinBox* Edit_Gateway4 = nullptr;
  QPushButton* Btn_OK = nullptr;
  QPushButton* Btn_Cancel = nullptr;
  bool FShowingAddresses = false;
};

}  // namespace kvz::ui
