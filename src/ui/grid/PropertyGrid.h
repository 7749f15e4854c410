#pragma once

// The vertical property grid of the device editors: captioned category rows, each with its item rows, one
// column for the caption and one for the value. One model holds every row; a row's editor kind holds its
// settings, and an editing widget exists only while a cell is edited.

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <memory>
#include <vector>

#include "grid/ValueEditors.h"

namespace kvz::ui {

class TPropertyGridModel;
struct TPropertyGridCategory;

// One item row: its caption, its value and the editor kind that owns the value's rules, with the marks a
// page puts on it (bold text, a tool tip).
class TPropertyGridRow {
 public:
  TPropertyGridRow(TPropertyGridModel& model, QString caption, std::unique_ptr<TPTBaseProperties> editor,
                   bool editable);

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  const QVariant& Value() const { return FValue; }
  // Shows the new value; the editor kind decides what it means.
  void SetValue(const QVariant& value);
  TPTBaseProperties& Editor() const { return *FEditor; }
  bool Editable() const { return FEditable && FEditor->IsEditable(); }
  bool Bold() const { return FBold; }
  void SetBold(bool bold);
  const QString& ToolTip() const { return FToolTip; }
  void SetToolTip(const QString& toolTip);

 private:
  friend class TPropertyGridModel;

  TPropertyGridModel& FModel;
  // Where the row is, so that finding it costs nothing however many rows the grid has.
  const TPropertyGridCategory* FCategory = nullptr;
  int FNumber = -1;
  QString FCaption;
  QVariant FValue;
  std::unique_ptr<TPTBaseProperties> FEditor;
  bool FEditable;
  bool FBold = false;
  QString FToolTip;
};

// A category row and its item rows; Tag is the caller's number for it (a group ID).
struct TPropertyGridCategory {
  QString Caption;
  int Tag = 0;
  int Number = 0;  // its place among the categories
  std::vector<std::unique_ptr<TPropertyGridRow>> Rows;
};

class TPropertyGridModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  using QAbstractItemModel::QAbstractItemModel;

  void Clear();
  TPropertyGridCategory& AddCategory(const QString& caption, int tag);
  TPropertyGridRow& AddRow(TPropertyGridCategory& category, const QString& caption,
                           std::unique_ptr<TPTBaseProperties> editor, bool editable);
  void SetCategoryCaption(TPropertyGridCategory& category, const QString& caption);
  const std::vector<std::unique_ptr<TPropertyGridCategory>>& Categories() const { return FCategories; }
  // The row of an item cell, or nullptr for a category cell.
  TPropertyGridRow* RowOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const TPropertyGridRow& row, int column = 1) const;
  QModelIndex IndexOf(const TPropertyGridCategory& category) const;
  void RowChanged(const TPropertyGridRow& row);

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Takes the user's tick of a check row.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 private:
  int CategoryNumber(const TPropertyGridCategory* category) const;
  std::pair<int, int> Position(const TPropertyGridRow& row) const;

  std::vector<std::unique_ptr<TPropertyGridCategory>> FCategories;
};

// Creates the editing widget of the edited row from its editor kind and hands the user's edit back to it.
class TValueEditorDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
};

class TPropertyGrid : public QTreeView {
  Q_OBJECT
 public:
  explicit TPropertyGrid(QWidget* parent = nullptr);

  TPropertyGridModel& Model() { return FModel; }
  // Empties the grid; the caller then adds categories and rows, which show once control returns to the
  // event loop.
  void Clear();
  TPropertyGridCategory& AddCategory(const QString& caption, int tag) {
    return FModel.AddCategory(caption, tag);
  }
  // The row takes `editor`, which the caller then sets up (Param, Row, OnValueChange, InitParam).
  TPropertyGridRow& AddRow(TPropertyGridCategory& category, const QString& caption,
                           std::unique_ptr<TPTBaseProperties> editor, bool editable = true);
  // The row of the current cell, or nullptr.
  TPropertyGridRow* FocusedRow() const;
  // Ends an open edit and has every row report a change it has not reported yet.
  void CommitEdits();
  void SetCaptionWidth(int width) { setColumnWidth(0, width); }
  // Typing on a row edits it; it never jumps to another row by its caption.
  void keyboardSearch(const QString& /*search*/) override {}
  // Enter and Tab end an edit and move on to the next cell (the default), or end it and stay.
  void SetCellNavigation(bool moves) { FCellNavigation = moves; }

 protected:
  // A refused edit (an invalid IP address) shows its message and keeps the user in the row.
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  // Makes the item row `step` rows (1 or -1) away from `from` the current one.
  void MoveToRow(const QModelIndex& from, int step);
  // True when the editor's content is refused; `tell` shows the refusal and puts the user back in the row.
  bool RefuseEdit(QWidget* editor, bool tell);

  TPropertyGridModel FModel;
  TValueEditorDelegate FDelegate;
  bool FRefusing = false;
  bool FCellNavigation = true;
};

}  // namespace kvz::ui
