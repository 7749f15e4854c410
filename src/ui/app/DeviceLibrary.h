#pragma once

// The device library of the run: the catalogues (kvz::Catalogues) and the view library, loaded once when
// the main window is created. Afterwards the catalogues are only read; the view library changes only
// through the device library window.

#include <filesystem>

#include "library/Catalogues.h"
#include "library/ViewManager.h"

namespace kvz::ui {

TViewManager& ViewLibrary();

// Loads PCViewType.xml, DataType.xml and Permission.xml, then DevList.xml and CusLabel.ini when they exist.
// A missing or broken catalogue raises an error that names the file.
void LoadDeviceLibrary(const std::filesystem::path& folder);
// Names, in one message box, the library entries that loading left out; shows nothing when there are none.
void ShowLibraryWarnings();

}  // namespace kvz::ui
