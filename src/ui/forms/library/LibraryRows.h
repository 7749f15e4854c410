#pragma once

// The rows both library windows list: one per library entry, with its view ID kept in a column the grids
// do not show.

#include <string>
#include <vector>

#include "dataset/MyADODB.h"
#include "library/ViewManager.h"

namespace kvz::ui {

class TDBGrid;

// Class, device type, version, view name and the hidden view ID, all read-only.
std::vector<TMyField> LibraryFields();
void AppendLibraryRow(TMyADODataSet& dataSet, const TViewFile& entry);
// The view ID of the grid's focused row, or empty text when no row has the focus.
std::string FocusedViewID(const TDBGrid& grid);

}  // namespace kvz::ui
