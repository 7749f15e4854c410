#include "PermissionUnit.h"

namespace kvz {

TPermission TPermission::FromNode(const pugi::xml_node& node) {
  TPermission permission;
  permission.ID = library::RequiredInt(node, "ID");
  permission.Name = library::Text(node, "Name");
  // An 8-bit level: a larger number would silently become another level.
  permission.Value = static_cast<uint8_t>(library::RequiredIntIn(node, "Value", 0, 255));
  return permission;
}

}  // namespace kvz
