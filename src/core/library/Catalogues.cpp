/*
 * Loads the library folder's catalogues into the one program-wide TLibraryCatalogues that
 * Catalogues() returns, built on first call.
 */
#include "Catalogues.h"

namespace kvz {

void TLibraryCatalogues::LoadFromFolder(const std::filesystem::path& folder) {
  // The first file that fails throws, so the catalogues after it are not loaded, while those
  // before it keep their new entries.
  PCViewTypes.LoadFromFile(folder / "PCViewType.xml");
  DPTypes.LoadFromFile(folder / "DataType.xml");
  Permissions.LoadFromFile(folder / "Permission.xml");
}

void TLibraryCatalogues::LoadCustomLabels(const std::filesystem::path& folder) {
  CusLabels.LoadLabel(folder / "CusLabel.ini");
}

TLibraryCatalogues& Catalogues() {
  static TLibraryCatalogues catalogues;
  return catalogues;
}

}  // namespace kvz
