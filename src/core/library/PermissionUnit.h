#pragma once

// The permission catalogue (Permission.xml). Levels are carried on groups and items and written back;
// they restrict nothing.

#include <cstdint>
#include <string>

#include "Catalogue.h"

namespace kvz {

struct TPermission {
  int ID = 0;
  std::string Name;
  uint8_t Value = 0;

  static TPermission FromNode(const pugi::xml_node& node);
};

class TPermissionManager : public TCatalogue<TPermission> {
 public:
  const TPermission* GetPermissionByID(int id) const { return GetByID(id); }
};

}  // namespace kvz
