#pragma once

// The tables that are downloaded to the devices, each as one download window and kvz see it: its
// resource ID, file name, generator and node scope, the captions that name it, and the chain in which the
// all-resources download sends them. Tables are made before any transfer starts, so a table that cannot
// be made stops the whole batch before anything is sent.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/MyUtilityUnit.h"
#include "device/MD5Unit.h"
#include "project/DeviceTables.h"

namespace kvz {
class TProject;
class TIPNode;
}  // namespace kvz

namespace kvz::transfer {

enum TResKind : uint8_t {
  rkGateway,  // IP map of the whole project
  rkRoom,     // device map of the node's scope
  rkDSNameList,
  rkIMNameList,
  rkIntercom,  // device map of the whole project
  rkVRes,
  rkIMMapGL,
  rkSip,
};

struct TResKindInfo {
  TResKind Kind;
  const char* Name;             // the word kvz uses
  std::string_view CaptionKey;  // caption of the single-resource download window
  std::string_view ColumnKey;   // progress column of the all-resources window
};

const TResKindInfo& GetResKindInfo(TResKind kind);
// By the word kvz uses (room, gateway, dsnl, imnl, imglmap, vres, intercom, sip).
std::optional<TResKind> ResKindByName(std::string_view name);

// The all-resources chain, in the order every device receives it; the SIP configuration is not part of it.
inline constexpr TResKind kAllResChain[] = {rkGateway,  rkRoom, rkDSNameList, rkIMNameList,
                                            rkIntercom, rkVRes, rkIMMapGL};

// The generated table behind a resource: the door-station list is the Unicode variant (resource 2011)
// when the project enables Unicode.
TTableKind TableKindOf(const TProject& project, TResKind kind);

// A table as one device receives it.
struct TResTable {
  TResKind Kind;
  int ResID = 0;
  std::string FileName;
  TBytes Content;
  device::TMD5Digest MD5{};
};

// Empty when every node of a download batch has an address of its own; otherwise the problem, naming two
// nodes that share one address (their transfers would interleave one resource on one device).
std::string SharedAddressProblem(const std::vector<const TIPNode*>& nodes);

// The tables of one batch, each made once and shared by every device that receives the same bytes (the
// gateway table of the whole project, the room table of one building, ...).
class TResTableCache {
 public:
  explicit TResTableCache(const TProject& project) : FProject(project) {}
  // The table `kind` for `node`, in the node's scope. Raises EConvertError when the table cannot be made.
  std::shared_ptr<const TResTable> Get(TResKind kind, const TIPNode& node);

 private:
  const TProject& FProject;
  std::map<std::tuple<TTableKind, std::string, std::string>, std::shared_ptr<const TResTable>> FTables;
};

}  // namespace kvz::transfer
