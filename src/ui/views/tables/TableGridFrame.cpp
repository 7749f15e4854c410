/*
 * Holds the record set, grid and optional filter box that the table pages build on, and writes
 * posted rows back into the model. ReloadData empties the records and refills them through the
 * page's FillRows with FInternalEdit raised, so the after-post handler ignores those posts. A
 * user's post reaches MQueryAfterPost instead, which copies Name and Input into the row's target
 * and then calls RowsChanged and RowChanged.
 */
#include "views/tables/TableGridFrame.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "app/UiText.h"
#include "views/ipnode/IPNodeRows.h"
#include "views/tables/TableRows.h"

namespace kvz::ui {

TTableGridFrame::TTableGridFrame(std::vector<TMyField> fields, bool withFilter, QWidget* parent)
    : TBaseContentFrame(parent) {
  MQuery.CreateDataSet(std::move(fields));
  MQuery.AfterPost = [this] { MQueryAfterPost(); };
  MGrid = new TDBGrid(MQuery);
  MGrid->setObjectName("MGrid");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (withFilter) {
    Edit_Filter = new QLineEdit;
    Edit_Filter->setObjectName("Edit_Filter");
    Edit_Filter->setClearButtonEnabled(true);
    Edit_Filter->setMaximumWidth(240);
    connect(Edit_Filter, &QLineEdit::textChanged, MGrid, &TDBGrid::SetFilterText);
    layout->addWidget(Edit_Filter, 0, Qt::AlignRight);
  }
  layout->addWidget(MGrid);
}

TTableGridFrame::~TTableGridFrame() {
  // The grid's model watches the record set: it goes first.
  delete MGrid;
}

// Uses the derived page's Columns and Caption, so it runs after construction; RoomTableFrame's
// constructor calls it.
void TTableGridFrame::ApplyLanguage() {
  LabelTableFields(MQuery);
  MGrid->SetColumns(Columns());
  MGrid->setAccessibleName(Caption());
  if (Edit_Filter != nullptr) {
    Edit_Filter->setPlaceholderText(Tx("DM_LABEL_Filter"));
    Edit_Filter->setAccessibleName(Tx("DM_LABEL_Filter"));
  }
}

void TTableGridFrame::SetProject(TProject* project) {
  TBaseContentFrame::SetProject(project);
  ReloadData();
}

// All filling is the page's own writing: nothing reaches the model.
void TTableGridFrame::ReloadData() {
  {
    // std::exchange keeps the earlier flag, so a nested fill restores it rather than clearing it;
    // the block ends update before First and RowsChanged run.
    const bool old = std::exchange(FInternalEdit, true);
    TDataSetUpdate update(MQuery);
    MQuery.EmptyDataSet();
    if (FProject != nullptr) FillRows();
    FInternalEdit = old;
  }
  MQuery.First();
  RowsChanged();
}

void TTableGridFrame::MakePost() {
  if (MQuery.State() == TDataSetState::dsEdit) MQuery.Post();
}

void TTableGridFrame::QueryLeave() {
  if (MQuery.Editing()) MQuery.Post();
}

std::string TTableGridFrame::RecordText(int recNo, std::string_view field) const {
  return ValueAsString(MQuery.RecordValue(recNo, MQuery.FieldIndex(field)));
}

void TTableGridFrame::CopyTargetToRow(int recNo, const TBaseDeviceNode& target) {
  MQuery.SetRecordValue(recNo, MQuery.FieldIndex("Input"), TextValue(target.Input));
  MQuery.SetRecordValue(recNo, MQuery.FieldIndex("Name"), TextValue(target.Name));
}

void TTableGridFrame::UpdateRecordOf(const std::string& ID) {
  if (FProject == nullptr) return;
  // Returns without a change when there is no project, no record with that ID, or the record's
  // object is gone.
  const int recNo = RecordOfNode(MQuery, ID);
  if (recNo < 0) return;
  if (const TBaseDeviceNode* target = TargetOf(recNo)) {
    CopyTargetToRow(recNo, *target);
    RowsChanged();
  }
}

// No checks: any text is taken as the input here.
void TTableGridFrame::MQueryAfterPost() {
  if (FInternalEdit || FProject == nullptr) return;
  TBaseDeviceNode* target = TargetOf(MQuery.RecNo());
  if (target == nullptr) return;
  target->Name = MQuery.AsString("Name");
  target->Input = MQuery.AsString("Input");
  // The marks are recomputed before the hosting page hears of the change.
  RowsChanged();
  RowChanged();
}

}  // namespace kvz::ui
