#pragma once

// The device tables by kind: the resource number and file name each is downloaded under, the
// arguments its generator takes, and the bytes the devices receive. The generators themselves are
// operations of TProject (ProjectData.h) and give UTF-8 text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/MyUtilityUnit.h"

namespace kvz {

class TProject;
class TIPNode;

enum TTableKind : uint8_t {
  tkRoom,               // room table of a building
  tkGateway,            // IP map
  tkDSNameList,         // door-station name list
  tkDSNameListUnicode,  // door-station name list, Unicode variant
  tkIMNameList,         // indoor-monitor name list
  tkIMMapGL,            // indoor-monitor map
  tkVRes,               // video resources of a node
  tkIntercom,           // room table of the whole project
  tkSip,                // SIP accounts
};

struct TTableInfo {
  TTableKind Kind;
  int ResID;             // resource number on the device
  const char* FileName;  // file name on the device
  bool TakesBuilding;    // the generator takes a building filter
  bool TakesNode;        // the generator takes a target IP node
  bool Unicode;          // UTF-8 with byte-order mark instead of the 8-bit code page
};

const TTableInfo& GetTableInfo(TTableKind kind);

// The table of `kind` as UTF-8 text; a building or node the kind does not take is ignored.
std::string GenTable(const TProject& project, TTableKind kind, const std::string& BuildingID,
                     const std::string& NodeID);

// The bytes a device receives for a table's text: 8-bit text in the code page, or for the Unicode
// door-station list the UTF-8 text after the bytes EF BB BF.
TBytes TableBytes(TTableKind kind, std::string_view text);

// The building filter the download of a node's tables uses: the whole project (empty) for guard units
// and door stations, the node's own building for every other node.
std::string NodeScope(const TIPNode& node);

}  // namespace kvz
