#include "app/DeviceLibrary.h"

namespace kvz::ui {

TViewManager& ViewLibrary() {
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

}  // namespace kvz::ui
