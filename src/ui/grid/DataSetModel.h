#pragma once

// The one table model of every editing grid: a view over a record set, column by column as the page
// describes them. Edits go into the record set (which checks them when the row is posted); the model follows
// every change of the record set, whoever made it.

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dataset/MyADODB.h"

namespace kvz::ui {

enum class TColumnEditor {
  ceText,    // in-place line edit; typing is limited to the field's size
  ceCheck,   // check box through the check-state role
  ceChoice,  // choice list of stored values with their texts
  ceState,   // read-only state: the choice's text with its icon
};

struct TGridChoice {
  TGridChoice(TFieldValue value, QString text, QIcon icon = {})
      : Value(std::move(value)), Text(std::move(text)), Icon(std::move(icon)) {}

  TFieldValue Value;
  QString Text;
  QIcon Icon;
};

// A mark that draws the eye to a cell (an input another row has too) without refusing anything.
struct TCellMark {
  QColor Background;
  QIcon Icon;
  QString Tip;
};

struct TGridColumn {
  TGridColumn(std::string fieldName, QString title, TColumnEditor editor = TColumnEditor::ceText,
              std::vector<TGridChoice> choices = {})
      : FieldName(std::move(fieldName)),
        Title(std::move(title)),
        Editor(editor),
        Choices(std::move(choices)) {}

  std::string FieldName;
  QString Title;
  TColumnEditor Editor = TColumnEditor::ceText;
  std::vector<TGridChoice> Choices;
  // A choice list that depends on the row (a device's views follow its class), given the record number;
  // when set it takes the place of Choices.
  std::function<const std::vector<TGridChoice>&(int recNo)> RowChoices;
  // A tick that only marks the row for the page's own functions: written straight into the record, with no
  // edit, check or post.
  bool DirectWrite = false;
  // Marks a cell of this column by its record's values; nothing for an unmarked cell. The page asks the
  // model to refresh the column when the marks follow other rows (RefreshColumn).
  std::function<std::optional<TCellMark>(int recNo)> Mark;
  // Buttons inside the cell's editor (clear, choose, ...): the cell text cannot be typed over, and a press
  // closes the editor and calls OnButton with the record and the button's index.
  std::vector<QIcon> Buttons;
  std::function<void(int recNo, int button)> OnButton;
};

class TDataSetModel : public QAbstractTableModel, public TDataSetObserver {
  Q_OBJECT
 public:
  explicit TDataSetModel(TMyADODataSet& dataSet, QObject* parent = nullptr);
  ~TDataSetModel() override;

  // The columns in display order; the page calls it again when captions or choice lists change.
  void SetColumns(std::vector<TGridColumn> columns);
  const std::vector<TGridColumn>& Columns() const { return FColumns; }
  TGridColumn& Column(const std::string& fieldName);
  int ColumnOf(const std::string& fieldName) const;  // -1 when not shown
  void SetChoices(const std::string& fieldName, std::vector<TGridChoice> choices);
  TMyADODataSet& DataSet() const { return FDataSet; }
  const TMyField& FieldOf(int column) const;
  // Every cell of the column shows again (its marks depend on other rows).
  void RefreshColumn(const std::string& fieldName);
  // The choices a cell of the column offers (the column's own, or its row's).
  const std::vector<TGridChoice>& ChoicesOf(int recNo, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Takes an edit of the user: moves the record set to the row (posting the row left) and writes the field.
  // A refused edit or post is shown like any error of a user action and leaves the record set as it was.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  // The record set moved to another record (a page's Locate, an insert, a delete).
  void CurrentRecordChanged(int recNo);

 private:
  void RecordsAboutToReset() override;
  void RecordsReset() override;
  void RecordAboutToInsert(int recNo) override;
  void RecordInserted(int recNo) override;
  void RecordAboutToRemove(int recNo) override;
  void RecordRemoved(int recNo) override;
  void RecordChanged(int recNo) override;
  void CurrentChanged(int recNo) override;

  int FieldIndexOf(int column) const;
  const TGridChoice* ChoiceOf(int recNo, int column, const TFieldValue& value) const;
  QString CellText(int row, int column) const;
  QVariant MarkData(int row, const TGridColumn& column, int role) const;
  void WriteCell(int row, int column, const QVariant& value, int role);

  TMyADODataSet& FDataSet;
  std::vector<TGridColumn> FColumns;
  std::vector<int> FFieldIndexes;  // per column
};

}  // namespace kvz::ui
