/*
 * Reads and writes the ID, PKey and Name that every library object shares, and parses the
 * comma-separated ID lists that TBaseObjs::GetNames looks up.
 */
#include "BaseObj.h"

#include <limits>

#include "LibraryXml.h"
#include "MultiLangLabel.h"
#include "common/MyUtilityUnit.h"
#include "common/ObjectID.h"

namespace kvz {

TBaseObj::TBaseObj() : PKey(NewObjectID()) {}

void TBaseObj::LoadKey(const pugi::xml_node& node) {
  ID = library::RequiredInt(node, "ID");
  // Without a PKey attribute, the key made by the constructor stays.
  if (pugi::xml_attribute key = node.attribute("PKey")) PKey = key.value();
}

void TBaseObj::SaveKey(pugi::xml_node& node) const {
  library::AddAttr(node, "ID", ID);
  library::AddAttr(node, "PKey", PKey);
}

void TBaseObj::LoadFromNode(const pugi::xml_node& node) {
  LoadKey(node);
  Name = library::Text(node, "Name");
}

void TBaseObj::SaveToNode(pugi::xml_node& node) const {
  SaveKey(node);
  library::AddAttr(node, "Name", Name);
}

std::vector<int> ParseIDList(std::string_view ids) {
  std::vector<int> numbers;
  for (std::string_view piece : SplitText(ids, ",")) {
    // Each piece is trimmed first, so "3, 7" gives 3 and 7. A piece that ParseDecimal rejects,
    // such as "x", is skipped rather than failing the whole list.
    auto number =
        library::ParseDecimal(Trim(piece), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (number) numbers.push_back(static_cast<int>(*number));
  }
  return numbers;
}

}  // namespace kvz
