/*
 * Maps each resource kind to its word and captions and to the generated table behind it, and
 * builds each table of a batch once. ResKindByName searches the kind rows one by one for an exact
 * word. TableKindOf picks the Unicode door-station list from the project's flag.
 * TResTableCache::Get keys each table by its table kind plus only the building scope and node ID
 * its generator takes, so devices that need the same bytes share one table.
 */
#include "ResTables.h"

#include <algorithm>
#include <iterator>

#include "lang/AppLanguageUnit.h"
#include "project/IPNode.h"
#include "project/ProjectData.h"

namespace kvz::transfer {

namespace {

using namespace langkey;

// GetResKindInfo indexes this array by TResKind, so its rows must stay in the enum's order.
constexpr TResKindInfo kResKinds[] = {
    {rkGateway, "gateway", DM_LABEL_GTDownload, DM_LABEL_IPMap},
    {rkRoom, "room", DM_LABEL_RTDownload, DM_LABEL_DevMap},
    {rkDSNameList, "dsnl", DM_LABEL_DSNLDown, DM_LABEL_DSNameList},
    {rkIMNameList, "imnl", DM_LABEL_IMNLDownload, DM_LABEL_IMNameList},
    {rkIntercom, "intercom", DM_LABEL_IntercomListDownload, DM_LABEL_IntercomList},
    {rkVRes, "vres", DM_LABEL_VResDownload, DM_LABEL_VideoRes},
    {rkIMMapGL, "imglmap", DM_LABEL_IMMapGLDownload, DM_LABEL_IMGLMap},
    {rkSip, "sip", DM_LABEL_SipCfgDownload, DM_LABEL_SipCfg},
};

}  // namespace

const TResKindInfo& GetResKindInfo(TResKind kind) {
  // The kind must be one of the eight enumerators.
  return kResKinds[kind];
}

std::optional<TResKind> ResKindByName(std::string_view name) {
  auto found = std::find_if(std::begin(kResKinds), std::end(kResKinds),
                            [&](const TResKindInfo& info) { return name == info.Name; });
  // The comparison is exact, so a word in other case, such as "SIP", gives nullopt.
  if (found == std::end(kResKinds)) return std::nullopt;
  return found->Kind;
}

TTableKind TableKindOf(const TProject& project, TResKind kind) {
  switch (kind) {
    case rkGateway:
      return tkGateway;
    case rkRoom:
      return tkRoom;
    case rkDSNameList:
      return project.EnableUnicode ? tkDSNameListUnicode : tkDSNameList;
    case rkIMNameList:
      return tkIMNameList;
    case rkIntercom:
      return tkIntercom;
    case rkVRes:
      return tkVRes;
    case rkIMMapGL:
      return tkIMMapGL;
    case rkSip:
      return tkSip;
  }
  // Reached only for a value outside the enum; it falls back to the SIP table.
  return tkSip;
}

std::string SharedAddressProblem(const std::vector<const TIPNode*>& nodes) {
  std::map<std::string, const TIPNode*> byAddress;
  for (const TIPNode* node : nodes) {
    // Compared as the engine compares them: "192.168.1.020" is "192.168.1.20".
    std::optional<uint32_t> address = ParseIPv4(node->IP);
    const std::string key = address ? IPv4ToText(*address) : Trim(node->IP);
    auto [found, added] = byAddress.emplace(key, node);
    if (!added)
      return "IP nodes " + std::to_string(found->second->NodeID) + " (" + found->second->Name + ") and " +
             std::to_string(node->NodeID) + " (" + node->Name + ") have the same address " + key;
  }
  return {};
}

std::shared_ptr<const TResTable> TResTableCache::Get(TResKind kind, const TIPNode& node) {
  const TTableKind tableKind = TableKindOf(FProject, kind);
  const TTableInfo& info = GetTableInfo(tableKind);
  // Only what the generator takes tells two tables of a kind apart.
  auto key = std::make_tuple(tableKind, info.TakesBuilding ? NodeScope(node) : std::string(),
                             info.TakesNode ? node.ID : std::string());
  // operator[] inserts an empty pointer for a new key, which the check below fills; if the
  // generator throws, the entry stays empty and a later Get tries again.
  std::shared_ptr<const TResTable>& table = FTables[key];
  if (!table) {
    auto made = std::make_shared<TResTable>();
    made->Kind = kind;
    made->ResID = info.ResID;
    made->FileName = info.FileName;
    // The building and node parts of the key go to the generator as its scope, each empty when the
    // table kind does not take it.
    made->Content = TableBytes(tableKind, GenTable(FProject, tableKind, std::get<1>(key), std::get<2>(key)));
    made->MD5 = device::DigestOfText(made->Content);
    table = std::move(made);
  }
  return table;
}

}  // namespace kvz::transfer
