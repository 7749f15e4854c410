/*
 * Builds one editor kind from an XML element; ID is required, while Name and Desc are empty when
 * missing.
 */
#include "PCViewTypeUnit.h"

namespace kvz {

TPCViewType TPCViewType::FromNode(const pugi::xml_node& node) {
  TPCViewType type;
  type.ID = library::RequiredInt(node, "ID");
  type.Name = library::Text(node, "Name");
  type.Desc = library::Text(node, "Desc");
  return type;
}

}  // namespace kvz
