/*
 * Presents a record set to Qt views as a flat table. The model registers as the record set's
 * observer and turns its reset, insert, remove and change reports into the matching model signals,
 * and its moves into CurrentRecordChanged. SetColumns resolves each column to a field index once,
 * and reads and writes go through that cache. User writes go through RunAction into the record
 * set.
 */
#include "grid/DataSetModel.h"

#include <stdexcept>

#include "app/AppMessageUnit.h"

namespace kvz::ui {

TDataSetModel::TDataSetModel(TMyADODataSet& dataSet, QObject* parent)
    : QAbstractTableModel(parent), FDataSet(dataSet) {
  // From here on, the record set's reports reach the private overrides below; the destructor
  // clears the observer so no report reaches a destroyed model.
  FDataSet.SetObserver(this);
}

TDataSetModel::~TDataSetModel() {
  FDataSet.SetObserver(nullptr);
}

void TDataSetModel::SetColumns(std::vector<TGridColumn> columns) {
  // The work sits inside a model reset because the column count and every cached field index
  // change. Each column must name a field of the record set, or a logic_error is thrown.
  beginResetModel();
  FColumns = std::move(columns);
  FFieldIndexes.clear();
  for (const auto& column : FColumns) {
    const int index = FDataSet.FieldIndex(column.FieldName);
    if (index < 0) throw std::logic_error("grid column without field: " + column.FieldName);
    FFieldIndexes.push_back(index);
  }
  endResetModel();
}

int TDataSetModel::ColumnOf(const std::string& fieldName) const {
  for (size_t i = 0; i < FColumns.size(); ++i)
    if (FColumns[i].FieldName == fieldName) return static_cast<int>(i);
  return -1;
}

// Unlike ColumnOf, an unknown name throws instead of returning -1.
TGridColumn& TDataSetModel::Column(const std::string& fieldName) {
  const int column = ColumnOf(fieldName);
  if (column < 0) throw std::logic_error("grid has no column " + fieldName);
  return FColumns[column];
}

// A field that is not shown is ignored. Otherwise the column is redrawn so its cells pick up the
// new texts.
void TDataSetModel::SetChoices(const std::string& fieldName, std::vector<TGridChoice> choices) {
  const int column = ColumnOf(fieldName);
  if (column < 0) return;
  FColumns[column].Choices = std::move(choices);
  RefreshColumn(fieldName);
}

int TDataSetModel::FieldIndexOf(int column) const {
  return FFieldIndexes.at(column);
}

const TMyField& TDataSetModel::FieldOf(int column) const {
  return FDataSet.Fields().at(FieldIndexOf(column));
}

// Nothing is emitted for an unshown column or an empty record set. With 5 records and column 2,
// the range is (0,2) to (4,2).
void TDataSetModel::RefreshColumn(const std::string& fieldName) {
  const int column = ColumnOf(fieldName);
  if (column >= 0 && rowCount() > 0) emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FDataSet.RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

// RowChoices returns a reference, so the list it hands back must outlive the caller's use of it.
const std::vector<TGridChoice>& TDataSetModel::ChoicesOf(int recNo, int column) const {
  const TGridColumn& col = FColumns.at(column);
  return col.RowChoices ? col.RowChoices(recNo) : col.Choices;
}

const TGridChoice* TDataSetModel::ChoiceOf(int recNo, int column, const TFieldValue& value) const {
  for (const auto& choice : ChoicesOf(recNo, column)) {
    // A choice list's values compare by text, so a node type stored as text or integer finds its entry.
    if (choice.Value == value || ValueAsString(choice.Value) == ValueAsString(value)) return &choice;
  }
  return nullptr;
}

// A choice or state cell whose value matches no choice falls back to the record set's own display
// text.
QString TDataSetModel::CellText(int row, int column) const {
  const TGridColumn& col = FColumns[column];
  const TFieldValue& value = FDataSet.RecordValue(row, FieldIndexOf(column));
  if (col.Editor == TColumnEditor::ceChoice || col.Editor == TColumnEditor::ceState) {
    if (const TGridChoice* choice = ChoiceOf(row, column, value)) return choice->Text;
  }
  return QString::fromStdString(FDataSet.DisplayText(row, FieldIndexOf(column)));
}

QVariant TDataSetModel::MarkData(int row, const TGridColumn& column, int role) const {
  if (!column.Mark) return {};
  const std::optional<TCellMark> mark = column.Mark(row);
  if (!mark) return {};
  if (role == Qt::BackgroundRole) return mark->Background;
  if (role == Qt::DecorationRole) return mark->Icon;
  if (role == Qt::ToolTipRole) return mark->Tip;
  return {};
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const TGridColumn& column = FColumns[index.column()];
  const TFieldValue& value = FDataSet.RecordValue(index.row(), FieldIndexOf(index.column()));
  // A check column answers only the check-state role, so its cells show a box and no text.
  if (column.Editor == TColumnEditor::ceCheck) {
    if (role == Qt::CheckStateRole) return ValueAsBoolean(value) ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  switch (role) {
    case Qt::DisplayRole:
      return CellText(index.row(), index.column());
    // The edit role gives the raw value as text; the delegate looks this up among the value texts
    // it stored for each choice.
    case Qt::EditRole:
      return QString::fromStdString(ValueAsString(value));
    case Qt::DecorationRole:
      // A state cell takes its icon from the matching choice, and uses the mark icon only when no
      // choice matches.
      if (column.Editor == TColumnEditor::ceState) {
        if (const TGridChoice* choice = ChoiceOf(index.row(), index.column(), value)) return choice->Icon;
      }
      return MarkData(index.row(), column, role);
    case Qt::BackgroundRole:
    case Qt::ToolTipRole:
      return MarkData(index.row(), column, role);
    default:
      return {};
  }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return FColumns[section].Title;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TGridColumn& column = FColumns[index.column()];
  // Read-only fields and state columns stay selectable but never editable; a check column is
  // checkable but not editable.
  if (FieldOf(index.column()).ReadOnly || column.Editor == TColumnEditor::ceState) return result;
  if (column.Editor == TColumnEditor::ceCheck) return result | Qt::ItemIsUserCheckable;
  return result | Qt::ItemIsEditable;
}

void TDataSetModel::WriteCell(int row, int column, const QVariant& value, int role) {
  const TGridColumn& col = FColumns[column];
  const int field = FieldIndexOf(column);
  // A tick arrives as an integer check state. A DirectWrite column writes it straight into the row
  // without moving or editing; otherwise the record set moves to the row, enters edit and sets the
  // field.
  if (col.Editor == TColumnEditor::ceCheck) {
    const bool ticked = value.toInt() == Qt::Checked;
    if (col.DirectWrite) return FDataSet.SetRecordValue(row, field, ticked);
    FDataSet.MoveTo(row);
    FDataSet.Edit();
    FDataSet.SetValue(col.FieldName, ticked);
    return;
  }
  // Other columns take only edit-role writes, given as text for the record set to convert.
  if (role != Qt::EditRole) return;
  FDataSet.MoveTo(row);
  FDataSet.Edit();
  FDataSet.SetText(col.FieldName, value.toString().toStdString());
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // A cell that flags() marks neither editable nor checkable refuses the write. Otherwise the
  // result is whatever RunAction reports.
  if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
  return RunAction([&] { WriteCell(index.row(), index.column(), value, role); });
}

// Each "about to" report and its matching "done" report bracket one record-set change, so Qt's
// begin and end calls stay paired.
void TDataSetModel::RecordsAboutToReset() {
  beginResetModel();
}

void TDataSetModel::RecordsReset() {
  endResetModel();
}

void TDataSetModel::RecordAboutToInsert(int recNo) {
  beginInsertRows({}, recNo, recNo);
}

void TDataSetModel::RecordInserted(int) {
  endInsertRows();
}

void TDataSetModel::RecordAboutToRemove(int recNo) {
  beginRemoveRows({}, recNo, recNo);
}

void TDataSetModel::RecordRemoved(int) {
  endRemoveRows();
}

// A changed record repaints every shown column of its row; with no columns, nothing is emitted.
void TDataSetModel::RecordChanged(int recNo) {
  if (columnCount() > 0) emit dataChanged(index(recNo, 0), index(recNo, columnCount() - 1));
}

// This is passed on as a signal, which TDBGrid follows to make that record its current row.
void TDataSetModel::CurrentChanged(int recNo) {
  emit CurrentRecordChanged(recNo);
}

}  // namespace kvz::ui
