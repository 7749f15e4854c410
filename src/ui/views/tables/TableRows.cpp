/*
 * Builds the records of the three table pages from the project and finds the model object a record
 * stands for. Each fill walks project.IPNodes in order, skips nodes outside the scope, and appends
 * one posted record per listed object. Device rows carry the object's ID, the row kind in NodeType
 * and the owning node's ID in IPNodeID, which RowTarget later uses to find the object again.
 */
#include "views/tables/TableRows.h"

#include <string_view>
#include <utility>

#include "app/UiText.h"

namespace kvz::ui {

namespace {

// Field name and the language key of its label, for every field of the three pages that has one.
constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
    {"NodeID", "DM_LABEL_NodeID"},
    {"Name", "DM_LABEL_Name"},
    {"Input", "DM_LABEL_Input"},
    {"DeviceRT", "DM_LABEL_DeviceRT"},
    {"LogicAddr", "DM_LABEL_LogicAddr"},
    {"VirtualAddr", "DM_LABEL_VirtualAddr"},
    {"IP", "DM_LABEL_IP"},
    {"ViewID", "DM_LABEL_DevType"},
};

// What every device row shares: the device's ID, input and name, the row kind and the IP node.
void AppendDeviceRow(TMyADODataSet& dataSet, const TBaseDeviceNode& target, const std::string& kind,
                     const TIPNode& node) {
  // Starts a record but doesn't post it: the callers add their own fields and then post.
  dataSet.Append();
  dataSet.SetValue("ID", TextValue(target.ID));
  dataSet.SetValue("Input", TextValue(target.Input));
  dataSet.SetValue("Name", TextValue(target.Name));
  dataSet.SetValue("NodeType", kind);
  dataSet.SetValue("IPNodeID", TextValue(node.ID));
}

// An indoor monitor's virtual address; other devices have none.
TFieldValue VirtualAddrOf(const TBaseDeviceNode& device) {
  const auto* monitor = dynamic_cast<const TIMNode*>(&device);
  return monitor != nullptr ? TextValue(monitor->VirtualAddr) : TFieldValue{};
}

void AppendRoomRow(TMyADODataSet& dataSet, const TBaseDeviceNode& target, const std::string& kind,
                   TDeviceRT deviceRT, const TIPNode& node) {
  AppendDeviceRow(dataSet, target, kind, node);
  dataSet.SetValue("NodeID", int32_t{node.NodeID});
  dataSet.SetValue("DeviceRT", int32_t{deviceRT});
  dataSet.SetValue("LogicAddr", TextValue(target.Addr));
  dataSet.SetValue("VirtualAddr", VirtualAddrOf(target));
  dataSet.SetValue("Building", TextValue(node.Building));
  dataSet.Post();
}

void AppendRoomRows(TMyADODataSet& dataSet, const TDeviceNodes* devices, const std::string& kind,
                    TDeviceRT deviceRT, const TIPNode& node) {
  // A node without such a list gives no rows.
  if (devices == nullptr) return;
  for (const TBaseDeviceNode& device : *devices) AppendRoomRow(dataSet, device, kind, deviceRT, node);
}

void AppendNameRow(TMyADODataSet& dataSet, const TBaseDeviceNode& target, const std::string& kind,
                   const TIPNode& node) {
  AppendDeviceRow(dataSet, target, kind, node);
  // A guard unit stands at address 00 of the name lists.
  dataSet.SetValue("LogicAddr", TextValue(kind == "GL" ? std::string("00") : target.Addr));
  dataSet.SetValue("VirtualAddr", VirtualAddrOf(target));
  dataSet.Post();
}

void AppendNameRows(TMyADODataSet& dataSet, const TDeviceNodes* devices, const std::string& kind,
                    const TIPNode& node) {
  if (devices == nullptr) return;
  for (const TBaseDeviceNode& device : *devices) AppendNameRow(dataSet, device, kind, node);
}

}  // namespace

// ID, NodeType and IPNodeID aren't among the room page's columns; they stay in each record so the
// record's object can be found when the row is posted.
std::vector<TMyField> RoomTableFields() {
  using enum TFieldKind;
  return {TMyField("ID", fkString, 32), TMyField("NodeID", fkInteger).Locked(),
          TMyField("Name", fkWideString, 100), TMyField("Input", fkString, 10),
          TMyField("DeviceRT", fkInteger).Locked(), TMyField("LogicAddr", fkString, 10).Locked(),
          TMyField("VirtualAddr", fkString, 10).Locked(), TMyField("NodeType", fkString, 10),
          TMyField("IPNodeID", fkString, 32),
          // Not shown: the building whose room table the row goes into, for the collision marks.
          TMyField("Building", fkString, 32)};
}

// Uses the same device field names as the room table, so AppendDeviceRow fills both kinds of
// record; it has no NodeID, DeviceRT or Building.
std::vector<TMyField> NameListFields() {
  using enum TFieldKind;
  return {TMyField("ID", fkString, 32),
          TMyField("Input", fkString, 10),
          TMyField("Name", fkWideString, 100),
          TMyField("LogicAddr", fkString, 10).Locked(),
          TMyField("VirtualAddr", fkString, 10).Locked(),
          TMyField("NodeType", fkString, 10),
          TMyField("IPNodeID", fkString, 32)};
}

// Has no NodeType or IPNodeID, so its rows are written only by FillGatewayTable and never through
// AppendDeviceRow.
std::vector<TMyField> GatewayTableFields() {
  using enum TFieldKind;
  return {TMyField("ID", fkString, 32),
          TMyField("NodeID", fkInteger).Locked(),
          TMyField("IP", fkString, 15).Locked(),
          TMyField("Name", fkWideString, 100),
          TMyField("ViewID", fkString, 32).Locked(),
          TMyField("Input", fkString, 10)};
}

void LabelTableFields(TMyADODataSet& dataSet) {
  // Labels only the fields the record set has. The gateway table has no DeviceRT, for example, so
  // FieldIndex gives a negative index and that entry is skipped.
  for (const auto& [field, key] : kLabels)
    if (dataSet.FieldIndex(field) >= 0) dataSet.FieldByName(field).DisplayLabel = LangText(key);
}

void FillRoomTable(TMyADODataSet& dataSet, const TProject& project, const TTableScope& scope) {
  for (const TIPNode& node : project.IPNodes) {
    if (!scope.Shows(node)) continue;
    // The node's type decides which of its objects give rows. A combined door-station and monitor
    // node gives its door stations first, as DSIM_DS, then its monitors, as DSIM_IM; a node of
    // type ipntNone gives none.
    switch (node.IPNodeType()) {
      case ipntGL:
        // A guard unit's row is the IP node itself, so its own ID, input and name fill the row and
        // IPNodeID equals ID.
        AppendRoomRow(dataSet, node, "GL", drtGL, node);
        break;
      case ipntCS:
        AppendRoomRows(dataSet, node.CSNodes(), "CS", drtCS, node);
        break;
      case ipntDS:
        AppendRoomRows(dataSet, node.DSNodes(), "DS", drtDS, node);
        break;
      case ipntDSandIM:
        AppendRoomRows(dataSet, node.DSNodes(), "DSIM_DS", drtDS, node);
        AppendRoomRows(dataSet, node.IMNodes(), "DSIM_IM", drtIM, node);
        break;
      case IpntIM:
        AppendRoomRows(dataSet, node.IMNodes(), "IM", drtIM, node);
        break;
      case ipntNone:
        break;
    }
  }
}

void FillNameList(TMyADODataSet& dataSet, const TProject& project, const TTableScope& scope) {
  for (const TIPNode& node : project.IPNodes) {
    if (!scope.Shows(node)) continue;
    // The name list holds only guard units and monitors: common stations and door stations, even
    // those of combined nodes, give no rows.
    if (node.IPNodeType() == ipntGL) AppendNameRow(dataSet, node, "GL", node);
    if (node.IPNodeType() == ipntDSandIM) AppendNameRows(dataSet, node.IMNodes(), "DSIM_IM", node);
    if (node.IPNodeType() == IpntIM) AppendNameRows(dataSet, node.IMNodes(), "IM", node);
  }
}

void FillGatewayTable(TMyADODataSet& dataSet, const TProject& project) {
  // Every IP node gives a row, whatever its type, and no scope applies.
  for (const TIPNode& node : project.IPNodes) {
    dataSet.Append();
    dataSet.SetValue("ID", TextValue(node.ID));
    dataSet.SetValue("NodeID", int32_t{node.NodeID});
    dataSet.SetValue("IP", TextValue(node.IP));
    dataSet.SetValue("Name", TextValue(node.Name));
    dataSet.SetValue("ViewID", TextValue(node.ViewID));
    dataSet.SetValue("Input", TextValue(node.Input));
    dataSet.Post();
  }
}

TBaseDeviceNode* RowTarget(const TProject& project, const std::string& ID, const std::string& kind,
                           const std::string& ipNodeID) {
  TIPNode* node = project.IPNodes.GetNodeByID(ipNodeID);
  if (node == nullptr) return nullptr;
  // A guard-unit row matches only when its ID is the node's own.
  if (kind == "GL") return node->ID == ID ? node : nullptr;
  TDeviceNodes* devices = nullptr;
  if (kind == "CS") devices = node->CSNodes();
  if (kind == "DS" || kind == "DSIM_DS") devices = node->DSNodes();
  // A kind outside these leaves devices null, so the result is nullptr; "DSIM_IM", for example,
  // searches the node's monitors by ID.
  if (kind == "IM" || kind == "DSIM_IM") devices = node->IMNodes();
  return devices != nullptr ? devices->GetNodeByID(ID) : nullptr;
}

}  // namespace kvz::ui
