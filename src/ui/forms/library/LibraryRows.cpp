/*
 * Defines the read-only record layout that the library windows share, fills one row for each
 * library entry, and reads the view ID behind a grid's focused row. AppendLibraryRow appends and
 * posts in a single call, so callers never hold a half-filled row.
 */
#include "forms/library/LibraryRows.h"

#include "grid/DBGrid.h"

namespace kvz::ui {

std::vector<TMyField> LibraryFields() {
  using enum TFieldKind;
  return {TMyField("DeviceClass", fkWideString).Locked(), TMyField("DeviceType", fkWideString).Locked(),
          TMyField("Version", fkWideString).Locked(), TMyField("ViewName", fkWideString).Locked(),
          TMyField("ViewID", fkString, 32).Locked()};
}

void AppendLibraryRow(TMyADODataSet& dataSet, const TViewFile& entry) {
  dataSet.Append();
  dataSet.SetValue("DeviceClass", TextValue(entry.DeviceClass));
  dataSet.SetValue("DeviceType", TextValue(entry.DeviceType));
  dataSet.SetValue("Version", TextValue(entry.Version));
  dataSet.SetValue("ViewName", TextValue(entry.ViewName));
  dataSet.SetValue("ViewID", TextValue(entry.ViewID));
  dataSet.Post();
}

std::string FocusedViewID(const TDBGrid& grid) {
  const QModelIndex current = grid.currentIndex();
  if (!current.isValid()) return {};
  const TMyADODataSet& dataSet = grid.Model().DataSet();
  // The grid row is mapped through RecordOfRow, so the ID comes from the record shown on that row
  // rather than from the record at that index.
  const int recNo = grid.RecordOfRow(current.row());
  return ValueAsString(dataSet.RecordValue(recNo, dataSet.FieldIndex("ViewID")));
}

}  // namespace kvz::ui
