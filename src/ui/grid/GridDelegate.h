#pragma once

#include <QStyledItemDelegate>

namespace kvz::ui {

class TDataSetModel;

// The in-place editors of every grid, chosen by the column: a line edit limited to the field's size, or a
// choice list of the column's entries. Check boxes and state icons need no editor.
class TGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  TGridDelegate(TDataSetModel& model, QObject* parent = nullptr);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 private:
  TDataSetModel& FModel;
};

}  // namespace kvz::ui
