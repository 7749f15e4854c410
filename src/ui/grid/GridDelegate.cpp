#include "grid/GridDelegate.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QToolButton>

#include "app/AppMessageUnit.h"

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

// The cell's text, not typed over, with the column's buttons beside it.
class TButtonCellEditor : public QWidget {
 public:
  explicit TButtonCellEditor(QWidget* parent) : QWidget(parent) {
    setObjectName("ButtonCellEditor");
    setAutoFillBackground(true);
    Text = new QLineEdit;
    Text->setReadOnly(true);
    Text->setFrame(false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Text);
  }
  QToolButton* AddButton(const QIcon& icon, int number) {
    auto* button = new QToolButton;
    button->setObjectName(QString("CellButton%1").arg(number));
    button->setIcon(icon);
    layout()->addWidget(button);
    return button;
  }
  QLineEdit* Text = nullptr;
};

}  // namespace

TGridDelegate::TGridDelegate(TDataSetModel& model, QObject* parent)
    : QStyledItemDelegate(parent), FModel(model) {}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  const TGridColumn& column = ColumnOf(FModel, index);
  if (!column.Buttons.empty()) return CreateButtonEditor(parent, column, RecordOf(index));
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

QWidget* TGridDelegate::CreateButtonEditor(QWidget* parent, const TGridColumn& column, int recNo) const {
  auto* editor = new TButtonCellEditor(parent);
  editor->Text->setAccessibleName(column.Title);
  auto* self = const_cast<TGridDelegate*>(this);
  for (int number = 0; number < static_cast<int>(column.Buttons.size()); ++number) {
    QToolButton* button = editor->AddButton(column.Buttons[number], number);
    // The action runs once the editor is gone: it may open a window and post the row.
    connect(button, &QToolButton::clicked, self, [self, editor, onButton = column.OnButton, recNo, number] {
      emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
      if (!onButton) return;
      QMetaObject::invokeMethod(
          self, [onButton, recNo, number] { RunAction([&] { onButton(recNo, number); }); },
          Qt::QueuedConnection);
    });
  }
  return editor;
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* cell = dynamic_cast<TButtonCellEditor*>(editor)) {
    cell->Text->setText(index.data(Qt::DisplayRole).toString());
    return;
  }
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
  // Only the buttons change such a cell.
  if (dynamic_cast<TButtonCellEditor*>(editor) != nullptr) return;
  if (auto* box = qobject_cast<QComboBox*>(editor)) {
    if (box->currentIndex() >= 0) model->setData(index, box->currentData(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace kvz::ui
