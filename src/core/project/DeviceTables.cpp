#include "DeviceTables.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <unordered_set>

#include "ProjectData.h"
#include "ProjectText.h"
#include "common/CodePage.h"

namespace kvz {

namespace {

constexpr TTableInfo kTables[] = {
    {tkRoom, 1001, "DeviceMapTable.csv", true, false, false},
    {tkGateway, 1002, "IPMapTable.csv", false, false, false},
    {tkDSNameList, 1011, "DSNameListTable.csv", true, true, false},
    {tkDSNameListUnicode, 2011, "DSNameListTable.csv", true, true, true},
    {tkIMNameList, 1012, "IMNameListTable.csv", true, true, false},
    {tkIMMapGL, 1013, "imglmap_table.csv", false, true, false},
    {tkVRes, 1014, "VideoResource.csv", false, true, false},
    {tkIntercom, 1015, "intercom_room_tab.csv", false, false, false},
    {tkSip, 1016, "sipcfg.cfg", false, false, false},
};

const std::string k65535 = "65535";

// Position of the first byte from `from` on that is not ASCII, or npos; eight bytes at a time.
size_t FindNonAscii(std::string_view text, size_t from) {
  size_t i = from;
  for (uint64_t word; i + 8 <= text.size(); i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080u) break;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return i;
  return std::string_view::npos;
}

// Lines joined by CR LF, without a break after the last one.
class TTableBuilder {
 public:
  // `reserve`: the expected size, so that a table of the whole project is not copied while it grows.
  TTableBuilder(std::initializer_list<std::string_view> header, size_t reserve = 0) {
    FText.reserve(reserve);
    for (std::string_view line : header) AddLine(line);
  }
  void AddLine(std::string_view line) {
    if (!FText.empty()) FText += "\r\n";
    FText += line;
  }
  void AddRow(std::initializer_list<std::string_view> fields) {
    FText += "\r\n";
    AppendValueLine(FText, fields);
  }
  std::string Text() && { return std::move(FText); }

  // "value=," followed by the fields, separated by commas and written as they are.
  static void AppendValueLine(std::string& line, std::initializer_list<std::string_view> fields) {
    line += "value=";
    for (std::string_view field : fields) (line += ',') += field;
  }

 private:
  std::string FText;
};

// Rows of virtual devices are written once per building. The comparison ignores letter case and, for
// the 8-bit tables, sees the row as the device will, after the code page conversion.
class TBuildingRows {
 public:
  explicit TBuildingRows(bool unicode) : FUnicode(unicode) {}
  // The set starts empty whenever the building changes from one node to the next.
  void EnterNode(const TIPNode& node) {
    if (node.Building == FBuilding) return;
    FSeen.clear();
    FBuilding = node.Building;
  }
  bool FirstTime(const std::string& row) {
    return FSeen.insert(FoldCase(FUnicode ? row : FromCodePage(ToCodePage(row)))).second;
  }

 private:
  bool FUnicode;
  std::string FBuilding;
  std::unordered_set<std::string> FSeen;
};

// Only indoor monitors carry type code 3 (and a list may hold any kind the file named).
const TIMNode* AsIM(const TBaseDeviceNode& device) {
  return device.NodeType() == kNodeTypeIM ? static_cast<const TIMNode*>(&device) : nullptr;
}
const std::string& VirtualAddrOf(const TBaseDeviceNode& device) {
  static const std::string none;
  const TIMNode* monitor = AsIM(device);
  return monitor != nullptr ? monitor->VirtualAddr : none;
}

// What every generator of one call shares: the project, the building filter, the target node.
class TTableGen {
 public:
  TTableGen(const TProject& project, const std::string& buildingID, const std::string& currIPGID)
      : FProject(project), FBuildingID(buildingID), FCurrIPGID(currIPGID) {}

  std::string RoomTable() const;
  std::string GatewayTable() const;
  std::string DSNameList(bool unicode) const;
  std::string IMNameList() const;
  std::string IMMapGL() const;
  std::string VResTable() const;
  std::string SipTable() const;

 private:
  // Room for a table of the whole project, about 40 bytes a device; a building's table is small.
  size_t ExpectedSize() const {
    if (!FBuildingID.empty()) return 0;
    size_t devices = 0;
    for (const TIPNode& node : FProject.IPNodes) devices += static_cast<size_t>(node.DeviceCount());
    return devices * 40;
  }
  bool Selects(const TIPNode& node) const { return FBuildingID.empty() || node.Building == FBuildingID; }
  // Device input with the node's input in front when the table covers the whole project.
  std::string InputWithPrefix(const TIPNode& node, const TBaseDeviceNode& device) const {
    return FBuildingID.empty() ? node.Input + device.Input : device.Input;
  }
  // The name as the table holds it. A reversed name lives until the next call: one name per row.
  const std::string& TableName(const std::string& name) const {
    if (!FProject.RightAlignCode) return name;
    FReversed = ReverseText(name);
    return FReversed;
  }
  // "[input]name", valid until the next call.
  const std::string& Label(std::string_view input, const std::string& name) const {
    FLabel.assign("[").append(input).append("]").append(TableName(name));
    return FLabel;
  }
  // Adds a value line of a virtual device unless its building already has that row.
  void AddVirtualRow(TTableBuilder& table, TBuildingRows& rows,
                     std::initializer_list<std::string_view> fields) const {
    FRow.clear();
    TTableBuilder::AppendValueLine(FRow, fields);
    if (rows.FirstTime(FRow)) table.AddLine(FRow);
  }
  const std::string& AddrFor(const TIPNode& node, const TBaseDeviceNode& device) const {
    return node.ID == FCurrIPGID ? device.Addr : k65535;
  }
  void AddRoomRows(TTableBuilder& table, const TIPNode& node, const TDeviceNodes* devices,
                   bool prefixed) const;
  void AddRoomIMRows(TTableBuilder& table, const TIPNode& node) const;
  void AddGuardUnitNameRows(TTableBuilder& table, bool withInputColumn, bool unicode) const;
  std::string VirtualInput(const TIPNode& node, const TBaseDeviceNode& device) const;

  const TProject& FProject;
  const std::string& FBuildingID;
  const std::string& FCurrIPGID;
  // NodeID -> first IP node with it, made on first use (inputs of virtual devices).
  mutable std::unordered_map<int, const TIPNode*> FByNodeID;
  // Scratch texts reused from row to row.
  mutable std::string FReversed, FLabel, FRow;
};

std::string TTableGen::RoomTable() const {
  TTableBuilder table({"[TABLE_KEY_NAME],,,,,", "key=,GATEWAY_SN,INPUT,NAME,ADDR,VIRTUAL_DEVICE,BTN_NUM",
                       "max=,40,40,40,40,40,40", "[TABLE_KEY_VALUE],,,,,,"},
                      ExpectedSize());
  for (const TIPNode& node : FProject.IPNodes) {
    if (!Selects(node)) continue;
    switch (node.IPNodeType()) {
      case ipntGL:
        table.AddRow({std::to_string(node.NodeID), node.Input, TableName(node.Name), "1", "0", "0"});
        break;
      case ipntCS:
        AddRoomRows(table, node, node.CSNodes(), false);
        break;
      case ipntDS:
        AddRoomRows(table, node, node.DSNodes(), true);
        break;
      case ipntDSandIM:
        AddRoomRows(table, node, node.DSNodes(), true);
        AddRoomIMRows(table, node);
        break;
      case IpntIM:
        AddRoomIMRows(table, node);
        break;
      case ipntNone:
        break;
    }
  }
  return std::move(table).Text();
}

void TTableGen::AddRoomRows(TTableBuilder& table, const TIPNode& node, const TDeviceNodes* devices,
                            bool prefixed) const {
  const std::string nodeID = std::to_string(node.NodeID);
  for (const TBaseDeviceNode& device : *devices) {
    int64_t addr = StrToInt(device.Addr, "IP node " + nodeID + ": address of device " + device.ID);
    table.AddRow({nodeID, prefixed ? InputWithPrefix(node, device) : device.Input, TableName(device.Name),
                  std::to_string(addr + kStationAddrOffset), "0", "0"});
  }
}

void TTableGen::AddRoomIMRows(TTableBuilder& table, const TIPNode& node) const {
  const std::string nodeID = std::to_string(node.NodeID);
  for (const TBaseDeviceNode& device : *node.IMNodes()) {
    const TIMNode* monitor = AsIM(device);
    const std::string& virtualAddr = VirtualAddrOf(device);
    table.AddRow({nodeID, InputWithPrefix(node, device), TableName(device.Name), device.Addr,
                  virtualAddr.empty() ? "0" : virtualAddr, std::to_string(monitor ? monitor->Btn_Num : 0)});
  }
}

std::string TTableGen::GatewayTable() const {
  TTableBuilder table({"[TABLE_KEY_NAME],,,,,,,",
                       "key=,GATEWAY_SN,DEVICE_TYPE,PROPERTY,IP_ADDR,EXTEND_MODE,INPUT_PREFIX,NAME",
                       "max=,40,40,40,40,40,40,40", "[TABLE_KEY_VALUE],,,,,,,"});
  for (const TIPNode& node : FProject.IPNodes) {
    if (node.IPNodeType() == ipntNone) continue;
    const char* extend = node.ExtendMode == ipemExt_None  ? "NOEXTEND"
                         : node.ExtendMode == ipemExt_32  ? "RQ_32"
                         : node.ExtendMode == ipemExt_128 ? "RQ_128"
                                                          : "";
    table.AddRow({std::to_string(node.NodeID), node.IPNodeType() == ipntGL ? "GuardUnit" : "Gateway_IPG", "0",
                  node.IP, extend, node.Input, TableName(node.Name)});
  }
  return std::move(table).Text();
}

// The guard units of the whole project, whatever the building filter, as seen by every door station
// and indoor monitor.
void TTableGen::AddGuardUnitNameRows(TTableBuilder& table, bool withInputColumn, bool unicode) const {
  for (const TIPNode& node : FProject.IPNodes) {
    if (node.IPNodeType() != ipntGL) continue;
    const std::string& name = unicode && !node.Uni_Name.empty() ? node.Uni_Name : node.Name;
    if (withInputColumn)
      table.AddRow({node.Input, Label(node.Input, name), k65535});
    else
      table.AddRow({Label(node.Input, name), k65535});
  }
}

// A virtual device is reached with the input of the IP node it belongs to.
std::string TTableGen::VirtualInput(const TIPNode& node, const TBaseDeviceNode& device) const {
  if (FByNodeID.empty())
    for (const TIPNode& other : FProject.IPNodes) FByNodeID.emplace(other.NodeID, &other);
  int nodeID = StrToInt(VirtualAddrOf(device), "IP node " + std::to_string(node.NodeID) +
                                                   ": virtual address of device " + device.ID);
  auto found = FByNodeID.find(nodeID);
  return found != FByNodeID.end() ? found->second->Input : std::string();
}

std::string TTableGen::DSNameList(bool unicode) const {
  TTableBuilder table(
      {"[TABLE_KEY_NAME],,,", "key=,INPUT,NAME,ADDR", "max=,40,40,40", "[TABLE_KEY_VALUE],,,"},
      ExpectedSize());
  AddGuardUnitNameRows(table, true, unicode);
  TBuildingRows rows(unicode);
  for (const TIPNode& node : FProject.IPNodes) {
    if (!Selects(node)) continue;
    rows.EnterNode(node);
    if (node.IPNodeType() != ipntDSandIM && node.IPNodeType() != IpntIM) continue;
    for (const TBaseDeviceNode& device : *node.IMNodes()) {
      bool isVirtual = !VirtualAddrOf(device).empty();
      // A unit's own virtual monitors are left out; an indoor-monitor node lists them once per building.
      if (isVirtual && node.IPNodeType() == ipntDSandIM) continue;
      std::string input = isVirtual ? VirtualInput(node, device) : InputWithPrefix(node, device);
      const std::string& name = unicode && !device.Uni_Name.empty() ? device.Uni_Name : device.Name;
      if (isVirtual)
        AddVirtualRow(table, rows, {input, Label(input, name), AddrFor(node, device)});
      else
        table.AddRow({input, Label(input, name), AddrFor(node, device)});
    }
  }
  return std::move(table).Text();
}

std::string TTableGen::IMNameList() const {
  TTableBuilder table({"[TABLE_KEY_NAME],,", "key=,NAME,ADDR", "max=,40,40", "[TABLE_KEY_VALUE],,"},
                      ExpectedSize());
  AddGuardUnitNameRows(table, false, false);
  TBuildingRows rows(false);
  for (const TIPNode& node : FProject.IPNodes) {
    if (!Selects(node)) continue;
    rows.EnterNode(node);
    if (node.IPNodeType() == ipntGL) {
      table.AddRow({Label(node.Input, node.Name), k65535});
      continue;
    }
    if (node.IPNodeType() != ipntDSandIM && node.IPNodeType() != IpntIM) continue;
    for (const TBaseDeviceNode& device : *node.IMNodes()) {
      if (VirtualAddrOf(device).empty())
        table.AddRow({Label(device.Input, device.Name), AddrFor(node, device)});
      else
        AddVirtualRow(table, rows, {Label(device.Input, device.Name), AddrFor(node, device)});
    }
  }
  return std::move(table).Text();
}

std::string TTableGen::IMMapGL() const {
  const TIPNode* node = FProject.IPNodes.GetNodeByID(FCurrIPGID);
  if (node == nullptr) return {};
  TTableBuilder table({"[TABLE_KEY_NAME],,", "key=,ADDR,GATEWAY_SN", "max=,40,40", "[TABLE_KEY_VALUE],,"});
  if (node->IPNodeType() == ipntDSandIM || node->IPNodeType() == IpntIM)
    for (const TBaseDeviceNode& device : *node->IMNodes())
      if (!VirtualAddrOf(device).empty()) table.AddRow({device.Addr, VirtualAddrOf(device)});
  return std::move(table).Text();
}

const char* ResTypeText(TResType type) {
  switch (type) {
    case rtCS:
      return "Common Station";
    case rtDS:
      return "Door Station";
    case rtCAM:
      return "Camera";
    case rtQSW:
      return "QSW";
    case rtNone:
      break;
  }
  return "";
}

std::string TTableGen::VResTable() const {
  const TIPNode* node = FProject.IPNodes.GetNodeByID(FCurrIPGID);
  if (node == nullptr) return {};
  TTableBuilder table({"[TABLE_KEY_NAME],,,,,,",
                       "key=,LOCAL_GATEWAY_SN,LOCAL_VRES_ID,MAP_GATEWAY_SN,MAP_VRES_ID,TYPE,NAME",
                       "max=,40,40,40,40,40,40", "[TABLE_KEY_VALUE],,,,,,"});
  const std::string nodeID = std::to_string(node->NodeID);
  for (const TVideoResource& resource : node->VideoResources) {
    if (!resource.Enabled) continue;
    bool mapped = !resource.MapNodeID.empty();
    table.AddRow(
        {nodeID, std::to_string(resource.ResID),
         mapped ? FProject.GetGatewayNodeID(resource.MapNodeID) : std::string(),
         mapped ? std::to_string(FProject.GetVResID(resource.MapNodeID, resource.MapResID)) : std::string(),
         ResTypeText(resource.ResType), TableName(resource.Name)});
  }
  return std::move(table).Text();
}

std::string TTableGen::SipTable() const {
  TTableBuilder table({"[TABLE_KEY_NAME],,,,,", "key=,GATEWAY_SN,SERVER,PORT,ACCOUNT,PASSWORD",
                       "max=,40,40,40,40,40", "[TABLE_KEY_VALUE],,,,,"});
  for (const TIPNode& node : FProject.IPNodes)
    table.AddRow({std::to_string(node.NodeID), node.Sip_Server, std::to_string(node.Sip_Port),
                  node.Sip_Username, node.Sip_password});
  return std::move(table).Text();
}

const std::string kNoFilter;

}  // namespace

std::string TProject::GenBuildingRoomTable(const std::string& BuildingID) const {
  return TTableGen(*this, BuildingID, kNoFilter).RoomTable();
}
std::string TProject::GenGatewayTable() const {
  return TTableGen(*this, kNoFilter, kNoFilter).GatewayTable();
}
std::string TProject::GenDSNameList(const std::string& BuildingID, const std::string& CurrIPGID) const {
  return TTableGen(*this, BuildingID, CurrIPGID).DSNameList(false);
}
std::string TProject::GenDSNameList_Unicode(const std::string& BuildingID,
                                            const std::string& CurrIPGID) const {
  return TTableGen(*this, BuildingID, CurrIPGID).DSNameList(true);
}
std::string TProject::GenIMNameList(const std::string& BuildingID, const std::string& CurrIPGID) const {
  return TTableGen(*this, BuildingID, CurrIPGID).IMNameList();
}
std::string TProject::GenIMMapGL(const std::string& ID) const {
  return TTableGen(*this, kNoFilter, ID).IMMapGL();
}
std::string TProject::GenVResTable(const std::string& ID) const {
  return TTableGen(*this, kNoFilter, ID).VResTable();
}
std::string TProject::GenSipTable() const {
  return TTableGen(*this, kNoFilter, kNoFilter).SipTable();
}

const TTableInfo& GetTableInfo(TTableKind kind) {
  return kTables[kind];
}

std::string GenTable(const TProject& project, TTableKind kind, const std::string& BuildingID,
                     const std::string& NodeID) {
  switch (kind) {
    case tkRoom:
      return project.GenBuildingRoomTable(BuildingID);
    case tkGateway:
      return project.GenGatewayTable();
    case tkDSNameList:
      return project.GenDSNameList(BuildingID, NodeID);
    case tkDSNameListUnicode:
      return project.GenDSNameList_Unicode(BuildingID, NodeID);
    case tkIMNameList:
      return project.GenIMNameList(BuildingID, NodeID);
    case tkIMMapGL:
      return project.GenIMMapGL(NodeID);
    case tkVRes:
      return project.GenVResTable(NodeID);
    case tkIntercom:
      return project.GenBuildingRoomTable(kNoFilter);
    case tkSip:
      return project.GenSipTable();
  }
  return {};
}

TBytes TableBytes(TTableKind kind, std::string_view text) {
  if (GetTableInfo(kind).Unicode) return "\xEF\xBB\xBF" + std::string(text);
  // Each value line goes through the code page on its own; lines of plain ASCII, nearly all of them,
  // are taken over as they are.
  TBytes bytes;
  bytes.reserve(text.size());
  size_t done = 0;
  for (size_t i = FindNonAscii(text, 0); i != std::string_view::npos; i = FindNonAscii(text, done)) {
    // A name may hold a CR of its own, so the line may have begun before the text already done.
    size_t lineStart = text.rfind('\n', i);
    lineStart = lineStart == std::string_view::npos || lineStart < done ? done : lineStart + 1;
    size_t lineEnd = std::min(text.find('\r', i), text.size());
    bytes.append(text.substr(done, lineStart - done));
    bytes += ToCodePage(text.substr(lineStart, lineEnd - lineStart));
    done = lineEnd;
  }
  bytes.append(text.substr(done));
  return bytes;
}

std::string NodeScope(const TIPNode& node) {
  return node.IPNodeType() == ipntGL || node.IPNodeType() == ipntDS ? std::string() : node.Building;
}

}  // namespace kvz
