/*
 * Reads one DataType.xml entry. ID and Length go through RequiredInt, and FixLen is true only for
 * the exact text "1".
 */
#include "DPTypeUnit.h"

namespace kvz {

TDPType TDPType::FromNode(const pugi::xml_node& node) {
  TDPType type;
  type.ID = library::RequiredInt(node, "ID");
  type.TypeName = library::Text(node, "Name");
  type.KNXTypeName = library::Text(node, "KNXType");
  type.PCType = library::Text(node, "Type");
  type.DataLen = library::RequiredInt(node, "Length");
  type.FixLen = library::Text(node, "FixLen") == "1";
  return type;
}

}  // namespace kvz
