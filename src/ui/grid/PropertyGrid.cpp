/*
 * Builds a two-level tree model of categories and item rows, the delegate that edits value cells,
 * and the tree view that shows them. A category's index carries a null internal pointer. An item's
 * index carries a pointer to its category, and the row is found as that category's
 * Rows[index.row()]. Rows report their own changes through RowChanged, which maps the row back to
 * an index from its stored category and number. Edits go from the delegate into the row's editor
 * kind. The view checks each commit and end of edit with the kind's Refusal first, and it moves
 * Tab and Enter between item rows itself.
 */
#include "grid/PropertyGrid.h"

#include <QFont>
#include <QHeaderView>
#include <QMetaObject>
#include <QPointer>

#include <memory>

#include "app/AppMessageUnit.h"

namespace kvz::ui {

namespace {

constexpr int kCaptionColumn = 0;
constexpr int kValueColumn = 1;

// Yields nullptr for category cells, for an invalid index and for an index of any other model, so
// callers can pass any index.
TPTBaseProperties* EditorOf(const QModelIndex& index) {
  const auto* model = qobject_cast<const TPropertyGridModel*>(index.model());
  TPropertyGridRow* row = model != nullptr ? model->RowOf(index) : nullptr;
  return row != nullptr ? &row->Editor() : nullptr;
}

}  // namespace

// ---- rows ----

TPropertyGridRow::TPropertyGridRow(TPropertyGridModel& model, QString caption,
                                   std::unique_ptr<TPTBaseProperties> editor, bool editable)
    : FModel(model), FCaption(std::move(caption)), FEditor(std::move(editor)), FEditable(editable) {}

void TPropertyGridRow::SetCaption(const QString& caption) {
  FCaption = caption;
  FModel.RowChanged(*this);
}

void TPropertyGridRow::SetValue(const QVariant& value) {
  FValue = value;
  FModel.RowChanged(*this);
}

void TPropertyGridRow::SetBold(bool bold) {
  if (FBold == bold) return;
  FBold = bold;
  FModel.RowChanged(*this);
}

void TPropertyGridRow::SetToolTip(const QString& toolTip) {
  if (FToolTip == toolTip) return;
  FToolTip = toolTip;
  FModel.RowChanged(*this);
}

// ---- model ----

void TPropertyGridModel::Clear() {
  beginResetModel();
  FCategories.clear();
  endResetModel();
}

TPropertyGridCategory& TPropertyGridModel::AddCategory(const QString& caption, int tag) {
  const int number = static_cast<int>(FCategories.size());
  // Categories are only appended or cleared, so Number always equals the category's place in
  // FCategories.
  beginInsertRows({}, number, number);
  FCategories.push_back(
      std::make_unique<TPropertyGridCategory>(TPropertyGridCategory{caption, tag, number, {}}));
  endInsertRows();
  return *FCategories.back();
}

TPropertyGridRow& TPropertyGridModel::AddRow(TPropertyGridCategory& category, const QString& caption,
                                             std::unique_ptr<TPTBaseProperties> editor, bool editable) {
  const int number = static_cast<int>(category.Rows.size());
  beginInsertRows(IndexOf(category), number, number);
  category.Rows.push_back(std::make_unique<TPropertyGridRow>(*this, caption, std::move(editor), editable));
  // The position is stored only after the row sits in the vector. Any RowChanged before this point
  // finds no index and emits nothing.
  category.Rows.back()->FCategory = &category;
  category.Rows.back()->FNumber = number;
  endInsertRows();
  return *category.Rows.back();
}

void TPropertyGridModel::SetCategoryCaption(TPropertyGridCategory& category, const QString& caption) {
  category.Caption = caption;
  const QModelIndex index = IndexOf(category);
  emit dataChanged(index, index);
}

int TPropertyGridModel::CategoryNumber(const TPropertyGridCategory* category) const {
  // A category counts only if the slot at its recorded Number holds this very object. For example,
  // with three categories, the second one answers 1, while a null pointer or a category of another
  // model answers -1.
  const bool ours = category != nullptr && category->Number < static_cast<int>(FCategories.size()) &&
                    FCategories[category->Number].get() == category;
  return ours ? category->Number : -1;
}

std::pair<int, int> TPropertyGridModel::Position(const TPropertyGridRow& row) const {
  const int category = CategoryNumber(row.FCategory);
  return category < 0 ? std::pair{-1, -1} : std::pair{category, row.FNumber};
}

TPropertyGridRow* TPropertyGridModel::RowOf(const QModelIndex& index) const {
  if (!index.isValid() || index.internalPointer() == nullptr) return nullptr;
  auto* category = static_cast<TPropertyGridCategory*>(index.internalPointer());
  // The row number of an item index is taken as valid. at() throws rather than reading past the
  // category's rows.
  return category->Rows.at(index.row()).get();
}

QModelIndex TPropertyGridModel::IndexOf(const TPropertyGridRow& row, int column) const {
  auto [c, r] = Position(row);
  return c < 0 ? QModelIndex() : createIndex(r, column, FCategories[c].get());
}

QModelIndex TPropertyGridModel::IndexOf(const TPropertyGridCategory& category) const {
  const int number = CategoryNumber(&category);
  // A category's index always uses the caption column, which is the only column that rowCount
  // gives children.
  return number < 0 ? QModelIndex() : createIndex(number, kCaptionColumn, nullptr);
}

void TPropertyGridModel::RowChanged(const TPropertyGridRow& row) {
  // A row being set up is not shown yet; its value shows when it is inserted.
  const QModelIndex first = IndexOf(row, kCaptionColumn);
  if (first.isValid()) emit dataChanged(first, first.siblingAtColumn(kValueColumn));
}

QModelIndex TPropertyGridModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return {};
  // A top-level cell is a category in either column, so both of its cells get a null pointer.
  if (!parent.isValid()) return createIndex(row, column, nullptr);
  return createIndex(row, column, FCategories.at(parent.row()).get());
}

QModelIndex TPropertyGridModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalPointer() == nullptr) return {};
  auto* category = static_cast<const TPropertyGridCategory*>(child.internalPointer());
  // The parent is always the category's caption cell, whichever column the child is in.
  return createIndex(CategoryNumber(category), kCaptionColumn, nullptr);
}

int TPropertyGridModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(FCategories.size());
  // Item rows, and the value cell of a category, have no children.
  if (parent.internalPointer() != nullptr || parent.column() != kCaptionColumn) return 0;
  return static_cast<int>(FCategories.at(parent.row())->Rows.size());
}

int TPropertyGridModel::columnCount(const QModelIndex& /*parent*/) const {
  return 2;
}

QVariant TPropertyGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const TPropertyGridRow* row = RowOf(index);
  if (row == nullptr) {
    // Category rows are bold in both columns and show only their caption.
    const auto& category = *FCategories.at(index.row());
    if (role == Qt::DisplayRole && index.column() == kCaptionColumn) return category.Caption;
    if (role == Qt::FontRole) {
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    return {};
  }
  if (role == Qt::FontRole && row->Bold()) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  if (role == Qt::ToolTipRole && !row->ToolTip().isEmpty()) return row->ToolTip();
  if (index.column() == kCaptionColumn) return role == Qt::DisplayRole ? row->Caption() : QVariant();
  const TPTBaseProperties& editor = row->Editor();
  switch (role) {
    case Qt::DisplayRole:
      return editor.DisplayText();
    case Qt::CheckStateRole:
      // A check row shows its state from the value's integer form: any non-zero value is ticked.
      if (editor.IsCheck()) return editor.ParamValue().toInt() != 0 ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::AccessibleTextRole:
      return row->Caption();
    default:
      return {};
  }
}

Qt::ItemFlags TPropertyGridModel::flags(const QModelIndex& index) const {
  const TPropertyGridRow* row = RowOf(index);
  // Category cells are enabled but not selectable, so the current cell settles on item rows.
  if (row == nullptr) return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() != kValueColumn || !row->Editable()) return flags;
  // Editable value cells of check kinds are toggled in place through setData. Every other kind
  // opens an editor through the delegate.
  return flags | (row->Editor().IsCheck() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool TPropertyGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TPropertyGridRow* row = RowOf(index);
  if (row == nullptr || role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
  // The downcast requires that only TPTCheckBoxProperties answers IsCheck with true, since flags
  // grants ItemIsUserCheckable only in that case.
  auto& check = static_cast<TPTCheckBoxProperties&>(row->Editor());
  return RunAction([&] { check.SetChecked(value.toInt() == Qt::Checked); });
}

// ---- delegate ----

QWidget* TValueEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                            const QModelIndex& index) const {
  TPTBaseProperties* kind = EditorOf(index);
  if (kind == nullptr) return nullptr;
  // commitData is a signal and cannot be emitted from a const method, so the callback keeps a
  // non-const pointer to the delegate.
  auto* self = const_cast<TValueEditorDelegate*>(this);
  // The kinds that report every change hand the widget back at once; the widget is known only afterwards.
  auto made = std::make_shared<QPointer<QWidget>>();
  QWidget* widget = kind->CreateWidget(parent, [self, made] {
    if (*made) emit self->commitData(*made);
  });
  if (widget == nullptr) return nullptr;
  *made = widget;
  // The editor takes the caption of its row as its accessible name, because the value cell itself
  // has no label.
  widget->setAccessibleName(index.siblingAtColumn(kCaptionColumn).data().toString());
  // Filling the background hides the cell's painted text behind the editor.
  widget->setAutoFillBackground(true);
  return widget;
}

void TValueEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (TPTBaseProperties* kind = EditorOf(index)) kind->LoadWidget(editor);
}

void TValueEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* /*model*/,
                                        const QModelIndex& index) const {
  TPTBaseProperties* kind = EditorOf(index);
  // The model argument is not used: the kind writes the value into its own row through PutIntoRow.
  // Refused content leaves the row unchanged.
  if (kind == nullptr || kind->Refusal(editor)) return;
  RunAction([&] { kind->TakeWidget(editor); });
}

void TValueEditorDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  // The kind ends its edit before the widget goes, so a text kind reports a typed change when its
  // editor closes.
  if (TPTBaseProperties* kind = EditorOf(index)) RunAction([&] { kind->EndEdit(); });
  QStyledItemDelegate::destroyEditor(editor, index);
}

// ---- view ----

TPropertyGrid::TPropertyGrid(QWidget* parent) : QTreeView(parent), FDelegate(this) {
  setModel(&FModel);
  // Only value cells use this delegate. Caption cells never become editable, because flags grants
  // editing on the value column alone.
  setItemDelegateForColumn(kValueColumn, &FDelegate);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setRootIsDecorated(true);
  setHeaderHidden(true);
  // With CurrentChanged, moving onto a value cell opens its editor at once. With AnyKeyPressed,
  // typing starts an edit, which is why keyboardSearch is disabled.
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  header()->setStretchLastSection(true);
  // Rows added later open under their category.
  connect(&FModel, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex& parent, int first, int last) {
            // Only categories are inserted at top level, so every new category is expanded.
            if (parent.isValid()) return;
            for (int i = first; i <= last; ++i) setExpanded(FModel.index(i, 0), true);
          });
}

void TPropertyGrid::Clear() {
  FModel.Clear();
}

TPropertyGridRow& TPropertyGrid::AddRow(TPropertyGridCategory& category, const QString& caption,
                                        std::unique_ptr<TPTBaseProperties> editor, bool editable) {
  return FModel.AddRow(category, caption, std::move(editor), editable);
}

TPropertyGridRow* TPropertyGrid::FocusedRow() const {
  return FModel.RowOf(currentIndex());
}

void TPropertyGrid::CommitEdits() {
  // The open editor is committed through the overridden commitData, so a refused value shows its
  // message. It is then closed with NoHint, which closeEditor leaves open while the content is
  // still refused.
  if (QWidget* editor = indexWidget(currentIndex().siblingAtColumn(kValueColumn))) {
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  for (const auto& category : FModel.Categories()) {
    // On every row, a pending change is reported: base kinds compare with their last reported
    // text, and text kinds report only what was typed.
    for (const auto& row : category->Rows) RunAction([&] { row->Editor().SetRefreshValue(true); });
  }
}

bool TPropertyGrid::RefuseEdit(QWidget* editor, bool tell) {
  // The editor is a child of the viewport, so the centre of its geometry falls inside the edited
  // cell.
  TPTBaseProperties* kind = EditorOf(indexAt(editor->geometry().center()));
  std::optional<QString> refusal = kind != nullptr ? kind->Refusal(editor) : std::nullopt;
  if (!refusal) return false;
  // The box takes the focus away from the editor; that loss is not a second attempt.
  if (!tell || FRefusing) return true;
  // FRefusing stays set while the message box is open. The focus change that the box causes then
  // re-enters here and returns true without a second box.
  FRefusing = true;
  RunAction([&] { ShowError(*refusal); });
  FRefusing = false;
  const QModelIndex index = indexAt(editor->geometry().center());
  QPointer<QWidget> keep(editor);
  // The editor and row come back only once the box has closed and events run again. The QPointer
  // skips this if the editor has been deleted in the meantime.
  QMetaObject::invokeMethod(
      this,
      [this, keep, index] {
        if (!keep) return;
        setCurrentIndex(index);
        keep->setFocus();
      },
      Qt::QueuedConnection);
  return true;
}

void TPropertyGrid::commitData(QWidget* editor) {
  if (!RefuseEdit(editor, true)) QTreeView::commitData(editor);
}

void TPropertyGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Every end of an edit but Escape commits first, and that refusal has been shown already.
  if (hint != QAbstractItemDelegate::RevertModelCache && RefuseEdit(editor, false)) return;
  using Hint = QAbstractItemDelegate::EndEditHint;
  // Enter submits the edit and, where the grid moves on, goes to the next row as Tab does.
  const bool forward = hint == Hint::EditNextItem || (hint == Hint::SubmitModelCache && FCellNavigation);
  // For example, with cell navigation on, Tab gives forward and moves, and Shift+Tab gives moves
  // only. With it off, forward can still be true, but moves is false and the edit just ends.
  const bool moves = FCellNavigation && (forward || hint == Hint::EditPreviousItem);
  const QModelIndex from = currentIndex();
  // Next and previous hints become NoHint, so the base view does not move by itself. MoveToRow
  // alone picks the target, on the value column.
  QTreeView::closeEditor(editor, forward || hint == Hint::EditPreviousItem ? Hint::NoHint : hint);
  if (moves) MoveToRow(from, forward ? 1 : -1);
}

void TPropertyGrid::MoveToRow(const QModelIndex& from, int step) {
  // Category rows are passed over; past the first or last item row the user stays where he is.
  QModelIndex at = from.siblingAtColumn(kCaptionColumn);
  for (;;) {
    // indexBelow and indexAbove walk only visible rows. For example, Tab on the last item of one
    // category passes that category's sibling category row and lands on the first item beneath it.
    at = step > 0 ? indexBelow(at) : indexAbove(at);
    if (!at.isValid()) return;
    if (FModel.RowOf(at) != nullptr) break;
  }
  setCurrentIndex(at.siblingAtColumn(kValueColumn));
}

}  // namespace kvz::ui
