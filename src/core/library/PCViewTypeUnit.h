#pragma once

// The editor kind catalogue (PCViewType.xml): Name is the key under which the editor is registered.

#include <string>

#include "Catalogue.h"

namespace kvz {

struct TPCViewType {
  int ID = 0;
  std::string Name;
  std::string Desc;

  static TPCViewType FromNode(const pugi::xml_node& node);
};

class TPCViewTypeManager : public TCatalogue<TPCViewType> {
 public:
  const TPCViewType* GetTypeByID(int id) const { return GetByID(id); }
};

}  // namespace kvz
