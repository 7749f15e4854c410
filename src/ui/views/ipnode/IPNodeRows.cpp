/*
 * Maps IP nodes to the grid's record set and back. It defines the fields with their sizes, their
 * language labels, filling a posted row from a node, refreshing Input and the names, and finding a
 * record by object ID. It also checks a row against the project's other nodes before it posts, and
 * copies a posted row into a node. The Building variant checks fewer fields and leaves the node's
 * mask, gateway and SIP account as they were.
 */
#include "views/ipnode/IPNodeRows.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/AppMessageUnit.h"
#include "app/UiText.h"
#include "common/ConvertError.h"
#include "common/MyUtilityUnit.h"

namespace kvz::ui {

namespace {

// Field name and the language key of its label.
constexpr std::pair<std::string_view, std::string_view> kLabels[] = {
    {"NodeID", "DM_LABEL_NodeID"},
    {"IP", "DM_LABEL_IP"},
    {"NodeName", "DM_LABEL_Name"},
    {"Uni_Name", "DM_LABEL_DSUniName"},
    {"NodeType", "DM_LABEL_NodeType"},
    {"ViewID", "DM_LABEL_DevType"},
    {"Building", "DM_LABEL_Building"},
    {"Input", "DM_LABEL_Input"},
    {"State", "DM_LABEL_State"},
    {"MacAddr", "DM_LABEL_MacAddr"},
    {"ExtendMode", "DM_LABEL_ExtendMode"},
    {"Mask", "DM_LABEL_NetMask"},
    {"Gateway", "DM_LABEL_Gateway"},
    {"MFGSN", "DM_LABEL_MfgSN"},
    {"sip_server", "DM_Label_SipServer"},
    {"sip_port", "DM_Label_SipPort"},
    {"sip_username", "DM_Label_SipUserName"},
    {"sip_pass", "DM_Label_SipPassword"},
    {"Brief", "DM_LABEL_Brief"},
};

TFieldValue Text(const std::string& text) {
  // Empty text becomes a default-constructed value rather than an empty string.
  if (text.empty()) return {};
  return text;
}

// An address field passes when it is empty or, without its blanks, an address the classic parser takes.
void CheckAddress(const TMyADODataSet& dataSet, std::string_view field, std::string_view message) {
  const std::string text = dataSet.AsString(field);
  // ShowError raises, so the checks after a failing one are not reached.
  if (!text.empty() && !IsIPv4Text(text)) ShowError(Tx(message));
}

void CheckInput(const TMyADODataSet& dataSet) {
  if (!IsDigits(dataSet.AsString("Input"))) ShowError(Tx("DM_TIP_InvalidInput"));
}

// The stored texts are compared, blanks included.
void CheckIPUnique(const TMyADODataSet& dataSet, const TProject& project) {
  const std::string ip = dataSet.AsString("IP");
  // An empty IP is never a duplicate, so any number of nodes may leave the address empty.
  if (ip.empty()) return;
  // The row's own node is skipped by object ID, so posting a row again with its unchanged IP
  // passes.
  const std::string ID = dataSet.AsString("ID");
  for (const TIPNode& node : project.IPNodes)
    if (node.ID != ID && node.IP == ip) ShowError(Tx("DM_TIP_IPExists"));
}

void CheckNodeID(const TMyADODataSet& dataSet, const TProject& project) {
  // A null node ID raises EConvertError instead of showing a language message.
  if (dataSet.IsNull("NodeID")) throw EConvertError("'' is not a valid integer value");
  const int32_t nodeID = dataSet.AsInteger("NodeID");
  const std::string ID = dataSet.AsString("ID");
  for (const TIPNode& node : project.IPNodes)
    if (node.ID != ID && node.NodeID == nodeID) ShowError(Tx("DM_TIP_NodeIDExists"));
}

// A row still being updated has no known state yet.
TDeviceState ModelState(int32_t rowState) {
  // Update and Unchecked both become dsUnknown.
  if (rowState == rsOnline) return dsOnline;
  if (rowState == rsOffline) return dsOffline;
  return dsUnknown;
}

}  // namespace

std::vector<TMyField> IPNodeFields() {
  using enum TFieldKind;
  // Field widths bound the texts. IP's 15 characters fit the longest dotted address,
  // 255.255.255.255. NodeID is text of up to 4 characters, converted to a number when checked and
  // copied.
  return {
      TMyField("Selected", fkBoolean),         TMyField("ID", fkString, 32),
      TMyField("NodeID", fkString, 4),         TMyField("IP", fkString, 15),
      TMyField("NodeName", fkWideString, 100), TMyField("Uni_Name", fkWideString, 100),
      TMyField("NodeType", fkInteger),         TMyField("ViewID", fkString, 32),
      TMyField("Building", fkString, 32),      TMyField("Input", fkString, 10),
      TMyField("State", fkInteger).Locked(),   TMyField("MacAddr", fkString, 12).Locked(),
      TMyField("ExtendMode", fkPlainInteger),  TMyField("Mask", fkString, 20),
      TMyField("Gateway", fkString, 20),       TMyField("MFGSN", fkString, 20).Locked(),
      TMyField("sip_server", fkString, 20),    TMyField("sip_port", fkInteger),
      TMyField("sip_username", fkString, 20),  TMyField("sip_pass", fkString, 20),
      TMyField("Brief", fkWideString, 200),
  };
}

void LabelIPNodeFields(TMyADODataSet& dataSet) {
  // Only the fields listed in kLabels get a label; Selected and ID keep theirs.
  for (const auto& [field, key] : kLabels) dataSet.FieldByName(field).DisplayLabel = LangText(key);
}

void AppendIPNodeRow(TMyADODataSet& dataSet, const TIPNode& node) {
  dataSet.Append();
  dataSet.SetValue("Selected", false);
  dataSet.SetValue("ID", Text(node.ID));
  // The node ID is stored as decimal text, so 12 becomes "12".
  dataSet.SetValue("NodeID", std::to_string(node.NodeID));
  dataSet.SetValue("IP", Text(node.IP));
  dataSet.SetValue("NodeName", Text(node.Name));
  dataSet.SetValue("Uni_Name", Text(node.Uni_Name));
  dataSet.SetValue("NodeType", int32_t{node.IPNodeType()});
  dataSet.SetValue("ViewID", Text(node.ViewID));
  dataSet.SetValue("Building", Text(node.Building));
  dataSet.SetValue("Input", Text(node.Input));
  dataSet.SetValue("State", int32_t{node.State});
  dataSet.SetValue("MacAddr", Text(node.Mac));
  dataSet.SetValue("ExtendMode", int32_t{node.ExtendMode});
  dataSet.SetValue("Mask", Text(node.Netmask));
  dataSet.SetValue("Gateway", Text(node.gateway));
  dataSet.SetValue("MFGSN", Text(node.Serialno));
  dataSet.SetValue("sip_server", Text(node.Sip_Server));
  dataSet.SetValue("sip_port", int32_t{node.Sip_Port});
  dataSet.SetValue("sip_username", Text(node.Sip_Username));
  dataSet.SetValue("sip_pass", Text(node.Sip_password));
  dataSet.SetValue("Brief", Text(node.Brief));
  dataSet.Post();
}

void CopyNamesToRow(TMyADODataSet& dataSet, int recNo, const TIPNode& node) {
  // Writes the stored record by index, without edit state or posting.
  dataSet.SetRecordValue(recNo, dataSet.FieldIndex("Input"), Text(node.Input));
  dataSet.SetRecordValue(recNo, dataSet.FieldIndex("NodeName"), Text(node.Name));
  dataSet.SetRecordValue(recNo, dataSet.FieldIndex("Uni_Name"), Text(node.Uni_Name));
}

int RecordOfNode(const TMyADODataSet& dataSet, const std::string& ID) {
  const int field = dataSet.FieldIndex("ID");
  // A linear scan over every record; the first record with the object ID wins.
  for (int recNo = 0; recNo < dataSet.RecordCount(); ++recNo)
    if (ValueAsString(dataSet.RecordValue(recNo, field)) == ID) return recNo;
  return -1;
}

void CheckIPNodeRow(const TMyADODataSet& dataSet, const TProject& project, TIPNodeGridVariant variant) {
  // The building grid checks the node ID first, so a null or duplicate ID is reported before a bad
  // address. The project grid checks it last and also checks mask and gateway.
  if (variant == TIPNodeGridVariant::Building) {
    CheckNodeID(dataSet, project);
    CheckAddress(dataSet, "IP", "DM_TIP_InvalidIP");
    CheckInput(dataSet);
    CheckIPUnique(dataSet, project);
    return;
  }
  CheckAddress(dataSet, "IP", "DM_TIP_InvalidIP");
  CheckAddress(dataSet, "Mask", "DM_TIP_Invalidmask");
  CheckAddress(dataSet, "Gateway", "DM_TIP_Invalidgateway");
  CheckInput(dataSet);
  CheckIPUnique(dataSet, project);
  CheckNodeID(dataSet, project);
}

void CopyRowToNode(const TMyADODataSet& dataSet, TIPNode& node, TIPNodeGridVariant variant) {
  node.ID = dataSet.AsString("ID");
  node.NodeID = dataSet.AsInteger("NodeID");
  node.IP = dataSet.AsString("IP");
  node.Name = dataSet.AsString("NodeName");
  node.Building = dataSet.AsString("Building");
  // The type is clamped to 0..5 before the cast, e.g. 7 becomes 5 and -1 becomes 0, so it stays
  // within the six choices the grid offers.
  node.SetIPNodeType(static_cast<TIPNodeType>(std::clamp(dataSet.AsInteger("NodeType"), 0, 5)));
  // The row state becomes the node's device state through ModelState.
  node.State = ModelState(dataSet.AsInteger("State"));
  node.Mac = dataSet.AsString("MacAddr");
  node.Input = dataSet.AsString("Input");
  node.Brief = dataSet.AsString("Brief");
  node.ViewID = dataSet.AsString("ViewID");
  // Clamped to 0..2, the three extend mode choices, e.g. 4 becomes 2.
  node.ExtendMode = static_cast<TIPNodeExtendMode>(std::clamp(dataSet.AsInteger("ExtendMode"), 0, 2));
  node.Uni_Name = dataSet.AsString("Uni_Name");
  // The building variant stops here, so the node's mask, gateway and SIP fields keep their values.
  // The serial number is not copied back in either variant.
  if (variant == TIPNodeGridVariant::Building) return;
  node.Netmask = dataSet.AsString("Mask");
  node.gateway = dataSet.AsString("Gateway");
  node.Sip_Server = dataSet.AsString("sip_server");
  node.Sip_Port = dataSet.AsInteger("sip_port");
  node.Sip_Username = dataSet.AsString("sip_username");
  node.Sip_password = dataSet.AsString("sip_pass");
}

}  // namespace kvz::ui
