#include "grid/DBGrid.h"

#include <algorithm>

#include <QEvent>
#include <QHeaderView>
#include <QMetaObject>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>

#include "app/AppMessageUnit.h"
#include "app/WindowMemory.h"
#include "grid/GridDelegate.h"

namespace kvz::ui {

namespace {

// The filter never hides the record being added or edited: a refused post must stay in sight to be mended.
class TGridProxy : public QSortFilterProxyModel {
 public:
  TGridProxy(const TMyADODataSet& dataSet, QObject* parent)
      : QSortFilterProxyModel(parent), FDataSet(dataSet) {}

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override {
    if (FDataSet.Editing() && sourceRow == FDataSet.RecNo()) return true;
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
  }

 private:
  const TMyADODataSet& FDataSet;
};

}  // namespace

TDBGrid::TDBGrid(TMyADODataSet& dataSet, QWidget* parent)
    : QTableView(parent), FModel(std::make_unique<TDataSetModel>(dataSet)) {
  FProxy = new TGridProxy(dataSet, this);
  FProxy->setSourceModel(FModel.get());
  FProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
  FProxy->setFilterKeyColumn(-1);
  FProxy->setSortCaseSensitivity(Qt::CaseInsensitive);
  setModel(FProxy);
  FDelegate = new TGridDelegate(*FModel, this);
  setItemDelegate(FDelegate);
  setSortingEnabled(true);
  // No sort until the user asks for one: rows start in the record set's (the project's) order.
  FProxy->sort(-1);
  horizontalHeader()->setSortIndicatorShown(false);
  connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
          [this] { horizontalHeader()->setSortIndicatorShown(true); });
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Columns as wide as their title and the first rows' texts, so a cell or title is not cut at first
  // sight; a bounded sample keeps this cheap on lists of tens of thousands of rows.
  horizontalHeader()->setResizeContentsPrecision(200);
  connect(FModel.get(), &QAbstractItemModel::modelReset, this, [this] { SizeColumns(); });
  // Only widths the user drags (or fits with a double click) are remembered, not those the grid or its
  // layout set: a border moved while the mouse is down on the header.
  horizontalHeader()->viewport()->installEventFilter(this);
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { FUserResized = FHeaderPressed; });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TDBGrid::CurrentRowChanged);
  connect(FModel.get(), &TDataSetModel::CurrentRecordChanged, this, [this] { ShowCurrentRecord(); });
}

TDBGrid::~TDBGrid() = default;

// Grids showing the same columns share their widths, wherever they appear.
std::string TDBGrid::WidthsKey() const {
  std::string key;
  for (const TGridColumn& column : FModel->Columns()) key += (key.empty() ? "" : "+") + column.FieldName;
  return key;
}

void TDBGrid::SizeColumns() {
  resizeColumnsToContents();
  const QList<int> widths = WindowMemory().Widths(WidthsKey());
  if (widths.size() == FModel->columnCount())
    for (int column = 0; column < widths.size(); ++column) setColumnWidth(column, widths[column]);
}

void TDBGrid::RememberWidths() {
  QList<int> widths;
  for (int column = 0; column < FModel->columnCount(); ++column) widths << columnWidth(column);
  WindowMemory().SetWidths(WidthsKey(), widths);
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      FHeaderPressed = true;
      break;
    case QEvent::MouseButtonRelease:
      if (FUserResized) RememberWidths();
      FHeaderPressed = FUserResized = false;
      break;
    default:
      break;
  }
  return QTableView::eventFilter(watched, event);
}

void TDBGrid::SetColumns(std::vector<TGridColumn> columns) {
  FModel->SetColumns(std::move(columns));
}

void TDBGrid::SetFilterText(const QString& text) {
  FProxy->setFilterFixedString(text);
}

int TDBGrid::RecordOfRow(int viewRow) const {
  return FProxy->mapToSource(FProxy->index(viewRow, 0)).row();
}

int TDBGrid::RowOfRecord(int recNo) const {
  if (recNo < 0 || recNo >= FModel->rowCount()) return -1;
  return FProxy->mapFromSource(FModel->index(recNo, 0)).row();
}

void TDBGrid::ShowCurrentRecord() {
  const int row = RowOfRecord(FModel->DataSet().RecNo());
  if (row < 0 || row == currentIndex().row()) return;
  FFollowing = true;
  setCurrentIndex(FProxy->index(row, std::max(0, currentIndex().column())));
  FFollowing = false;
}

// Moving to another row posts the row left; when its checks refuse, the message is shown and the user stays
// on the row, still editing it.
void TDBGrid::CurrentRowChanged(const QModelIndex& current, const QModelIndex&) {
  if (FFollowing || !current.isValid()) return;
  TMyADODataSet& dataSet = FModel->DataSet();
  const int recNo = RecordOfRow(current.row());
  if (recNo == dataSet.RecNo()) return;
  // Going back is queued: the view is still in the middle of changing its current row.
  if (!RunAction([&] { dataSet.MoveTo(recNo); })) {
    QMetaObject::invokeMethod(
        this, [this] { ShowCurrentRecord(); }, Qt::QueuedConnection);
  }
}

}  // namespace kvz::ui
