#include "Catalogues.h"

namespace kvz {

void TLibraryCatalogues::LoadFromFolder(const std::filesystem::path& folder) {
  DPTypes.LoadFromFile(folder / "DataType.xml");
  Permissions.LoadFromFile(folder / "Permission.xml");
  PCViewTypes.LoadFromFile(folder / "PCViewType.xml");
  CusLabels.LoadLabel(folder / "CusLabel.ini");
}

TLibraryCatalogues& Catalogues() {
  static TLibraryCatalogues catalogues;
  return catalogues;
}

}  // namespace kvz
