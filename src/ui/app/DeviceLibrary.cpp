/*
 * Loads the device library from one folder into the catalogues and the process-wide view library,
 * and collects the view library's load warnings into one message box.
 */
#include "app/DeviceLibrary.h"

#include <QStringList>

#include "app/AppMessageUnit.h"

namespace kvz::ui {

TViewManager& ViewLibrary() {
  // Made on the first call and kept for the whole run, so every window works on the same view
  // library.
  static TViewManager library;
  return library;
}

void LoadDeviceLibrary(const std::filesystem::path& folder) {
  Catalogues().LoadFromFolder(folder);
  // Without an index the view library simply starts empty.
  TViewManager& views = ViewLibrary();
  views.LibFileName = (folder / "DevList.xml").string();
  if (std::filesystem::exists(views.LibFileName)) views.LoadLib();
  Catalogues().LoadCustomLabels(folder);
}

void ShowLibraryWarnings() {
  QStringList lines;
  for (const std::string& warning : ViewLibrary().LoadWarnings()) lines << QString::fromStdString(warning);
  if (!lines.isEmpty()) ShowInfo(lines.join('\n'));
}

}  // namespace kvz::ui
