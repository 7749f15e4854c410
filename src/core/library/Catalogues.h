#pragma once

// The four catalogues of the library folder, one set for the whole program: loaded once when the
// program starts and only read afterwards. Definitions resolve their numbers through them.

#include <filesystem>

#include "CusLabel.h"
#include "DPTypeUnit.h"
#include "PCViewTypeUnit.h"
#include "PermissionUnit.h"

namespace kvz {

struct TLibraryCatalogues {
  TDPTypeManager DPTypes;
  TPermissionManager Permissions;
  TPCViewTypeManager PCViewTypes;
  TCusLabelManager CusLabels;

  // PCViewType.xml, DataType.xml and Permission.xml, in this order, are required (a missing or malformed
  // one raises ELibraryError or EConvertError naming it).
  void LoadFromFolder(const std::filesystem::path& folder);
  // CusLabel.ini is optional: without it there are no custom labels.
  void LoadCustomLabels(const std::filesystem::path& folder);
};

// The program's catalogues.
TLibraryCatalogues& Catalogues();

}  // namespace kvz
