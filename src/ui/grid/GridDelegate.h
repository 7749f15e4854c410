#pragma once

#include <QStyledItemDelegate>

namespace kvz::ui {

class TDataSetModel;
struct TGridColumn;

// The in-place editors of every grid, chosen by the column: a line edit limited to the field's size, or a
// choice list of the column's entries, or the cell's text with the column's buttons. Check boxes and state
// icons need no editor.
class TGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  TGridDelegate(TDataSetModel& model, QObject* parent = nullptr);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  QWidget* CreateButtonEditor(QWidget* parent, const TGridColumn& column, int recNo) const;

  TDataSetModel& FModel;
};

}  // namespace kvz::ui
