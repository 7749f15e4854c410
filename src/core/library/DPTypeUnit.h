#pragma once

// The data type catalogue (DataType.xml): the numbers definitions use for a value's encoding.

#include <string>

#include "Catalogue.h"

namespace kvz {

struct TDPType {
  int ID = 0;
  std::string TypeName;     // attribute Name
  std::string KNXTypeName;  // attribute KNXType; carried, not interpreted
  std::string PCType;       // attribute Type; carried, not interpreted
  int DataLen = 0;          // attribute Length: bytes on the device, the length of a property read
  bool FixLen = false;      // attribute FixLen ("1"); carried, not interpreted

  static TDPType FromNode(const pugi::xml_node& node);
};

class TDPTypeManager : public TCatalogue<TDPType> {
 public:
  const TDPType* GetDPTypes(int index) const { return GetItems(index); }
  const TDPType* GetDPTypeByID(int id) const { return GetByID(id); }
};

}  // namespace kvz
