#pragma once

// The grid of every editing page: a table view over the page's record set, with sorting by a column header
// and a filter that never change the record set's own order. Leaving a row posts it; a refused post shows
// its message and keeps the user on the row.

#include <QTableView>

#include <memory>
#include <string>
#include <vector>

#include "grid/DataSetModel.h"

class QSortFilterProxyModel;

namespace kvz::ui {

class TGridDelegate;

class TDBGrid : public QTableView {
  Q_OBJECT
 public:
  TDBGrid(TMyADODataSet& dataSet, QWidget* parent = nullptr);
  ~TDBGrid() override;

  TDataSetModel& Model() const { return *FModel; }
  QSortFilterProxyModel& Proxy() const { return *FProxy; }
  void SetColumns(std::vector<TGridColumn> columns);
  // Shows only rows where one of the shown columns contains the text (any letter case); empty shows all.
  void SetFilterText(const QString& text);

  // The record-set row of a view row and back (-1 when filtered out).
  int RecordOfRow(int viewRow) const;
  int RowOfRecord(int recNo) const;
  // The record set's current record becomes the view's current row.
  void ShowCurrentRecord();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
  // Column widths: fitted to the contents, unless the user set them for a grid of these columns before.
  std::string WidthsKey() const;
  void SizeColumns();
  void RememberWidths();

  std::unique_ptr<TDataSetModel> FModel;
  QSortFilterProxyModel* FProxy = nullptr;
  TGridDelegate* FDelegate = nullptr;
  bool FFollowing = false;
  bool FHeaderPressed = false;  // the mouse is down on the column titles
  bool FUserResized = false;    // and has moved a column border since
};

}  // namespace kvz::ui
