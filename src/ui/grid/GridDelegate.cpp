#include "grid/GridDelegate.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QLineEdit>

#include "grid/DataSetModel.h"

namespace kvz::ui {

namespace {

const TGridColumn& ColumnOf(const TDataSetModel& model, const QModelIndex& index) {
  // The view may sit behind a sort/filter proxy; the column numbers are the same.
  return model.Columns().at(index.column());
}

// The record of a view cell: the view may sit behind a sort/filter proxy, whose rows are its own.
int RecordOf(QModelIndex index) {
  while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model()))
    index = proxy->mapToSource(index);
  return index.row();
}

}  // namespace

TGridDelegate::TGridDelegate(TDataSetModel& model, QObject* parent)
    : QStyledItemDelegate(parent), FModel(model) {}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  const TGridColumn& column = ColumnOf(FModel, index);
  if (column.Editor == TColumnEditor::ceChoice) {
    auto* box = new QComboBox(parent);
    box->setAccessibleName(column.Title);
    for (const auto& choice : FModel.ChoicesOf(RecordOf(index), index.column())) {
      box->addItem(choice.Icon, choice.Text, QString::fromStdString(ValueAsString(choice.Value)));
    }
    return box;
  }
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    const int size = FModel.FieldOf(index.column()).Size;
    if (size > 0) line->setMaxLength(size);
    line->setAccessibleName(column.Title);
  }
  return editor;
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    const int found = box->findData(index.data(Qt::EditRole));
    box->setCurrentIndex(found);
    return;
  }
  // The size limits typing only: a longer value from the model is shown whole, never cut.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    const int length = static_cast<int>(index.data(Qt::EditRole).toString().size());
    if (line->maxLength() < length) line->setMaxLength(length);
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    if (box->currentIndex() >= 0) model->setData(index, box->currentData(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace kvz::ui
