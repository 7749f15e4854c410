/*
 * Loads, saves and versions a device definition and the groups, properties and parameters it
 * holds. Each item resolves its data type, view type and permission numbers through the program's
 * Catalogues(), so those catalogues must be loaded before a definition is read.
 * TDeviceDefine::LoadFromNode reads into a scratch definition and swaps the result in only when
 * every part has loaded, so a failing file leaves the current content as it was. Saving writes
 * DefineInfo, then the four lists, each under its own element.
 */
#include "DeviceDefine.h"

#include "Catalogues.h"
#include "LibraryError.h"
#include "LibraryXml.h"
#include "common/ConvertError.h"

namespace kvz {

using namespace library;

namespace {

const char* BoolText(bool value) {
  return value ? "true" : "false";
}

}  // namespace

void TBaseGroup::LoadFromNode(const pugi::xml_node& node) {
  TBaseObj::LoadFromNode(node);
  PCLabel.LoadFromNode(node, "PCLabel");
  PCDesc.LoadFromNode(node, "PCDesc");
  // Permission falls back to 0. The number is kept even when the catalogue has no such entry, so
  // it is saved back unchanged.
  int permission = IntOr(node, "Permission", 0);
  Permission.Set(Catalogues().Permissions.GetPermissionByID(permission), permission);
}

void TBaseGroup::SaveToNode(pugi::xml_node& node) const {
  TBaseObj::SaveToNode(node);
  AddAttr(node, "Permission", Permission.ID());
  PCLabel.SaveToNode(node, "PCLabel");
  PCDesc.SaveToNode(node, "PCDesc");
}

void TBaseParam::LoadFromNode(const pugi::xml_node& node) {
  TBaseObj::LoadFromNode(node);
  // Desc and Value keep their current text when the attribute is absent, whereas DefaultValue,
  // MinValue and MaxValue are always read.
  if (node.attribute("Desc")) Desc = Text(node, "Desc");
  if (node.attribute("Value")) Value = Text(node, "Value");
  // Only the exact text "true" makes the item read-only; SaveToNode writes it back through
  // BoolText.
  ReadOnly = Text(node, "IsReadOnly") == "true";
  DefaultValue = Text(node, "DefaultValue");
  MinValue = Text(node, "MinValue");
  MaxValue = Text(node, "MaxValue");
  PCLabel.LoadFromNode(node, "PCLabel");
  PCDesc.LoadFromNode(node, "PCDesc");
  ValueList.LoadFromNode(node, "ValueList");
  const TLibraryCatalogues& catalogues = Catalogues();
  // DataType and ViewType go through RequiredInt, while Permission and Group have fallbacks: 0,
  // and -1 for no group.
  int dataType = RequiredInt(node, "DataType");
  DPType.Set(catalogues.DPTypes.GetDPTypeByID(dataType), dataType);
  int permission = IntOr(node, "Permission", 0);
  Permission.Set(catalogues.Permissions.GetPermissionByID(permission), permission);
  IsDiscard = Text(node, "IsDiscard") == "1";
  GroupID = IntOr(node, "Group", -1);
  int viewType = RequiredInt(node, "ViewType");
  ViewType.Set(catalogues.PCViewTypes.GetTypeByID(viewType), viewType);
}

void TBaseParam::SaveToNode(pugi::xml_node& node) const {
  TBaseObj::SaveToNode(node);
  AddAttr(node, "Value", Value);
  AddAttr(node, "IsReadOnly", BoolText(ReadOnly));
  AddAttr(node, "Desc", Desc);
  AddAttr(node, "DataType", DPType.ID());
  AddAttr(node, "Permission", Permission.ID());
  AddAttr(node, "ViewType", ViewType.ID());
  AddAttr(node, "DefaultValue", DefaultValue);
  AddAttr(node, "MinValue", MinValue);
  AddAttr(node, "MaxValue", MaxValue);
  AddAttr(node, "IsDiscard", IsDiscard ? "1" : "0");
  AddAttr(node, "Group", GroupID);
  PCLabel.SaveToNode(node, "PCLabel");
  PCDesc.SaveToNode(node, "PCDesc");
  ValueList.SaveToNode(node, "ValueList");
}

// CreateTime starts as the moment of construction; a load replaces it only when the file's
// CreateTime parses.
TDeviceDefine::TDeviceDefine() : CreateTime(TDateTime::Now()) {}

void TDeviceDefine::LoadFromFile(const std::filesystem::path& fileName) {
  pugi::xml_document doc;
  LoadXmlFileOrThrow(fileName, doc);
  pugi::xml_node root = RequireRoot(doc, fileName);
  // Running the load inside NamingFile makes errors raised while reading the content name this
  // file.
  NamingFile(fileName, [&] { LoadFromNode(root); });
}

void TDeviceDefine::InitNewDefine(const std::filesystem::path& fileName) {
  LoadFromFile(fileName);
  // The loaded file serves as a template. The version is reset so that Version() gives "00.00.01".
  IsNew = true;
  BVer = 0;
  MVer = 0;
  SVer = 1;
}

void TDeviceDefine::SaveToFile(const std::filesystem::path& fileName) {
  // ModifyTime is stamped before the document is built, so the file carries the save time. IsNew
  // and Modifyed are cleared only after SaveXmlFile returns.
  ModifyTime = TDateTime::Now();
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Root");
  SaveToNode(root);
  SaveXmlFile(doc, fileName);
  IsNew = false;
  Modifyed = false;
}

void TDeviceDefine::LoadInfo(const pugi::xml_node& info) {
  // A damaged time keeps the times not yet read; it does not stop the load.
  if (auto created = ParseDateTimeISO(Text(info, "CreateTime"))) {
    CreateTime = *created;
    // ModifyTime is read only when CreateTime parsed, so a bad CreateTime leaves both times as
    // they were.
    if (auto modified = ParseDateTimeISO(Text(info, "ModifyTime"))) ModifyTime = *modified;
  }
  DeviceName = Text(info, "DeviceName");
  BaseAddr = Text(info, "BaseAddr");
  // Each part must lie in 0..65535, so the cast to uint16_t keeps the value.
  BVer = static_cast<uint16_t>(RequiredIntIn(info, "BVer", 0, 0xFFFF));
  MVer = static_cast<uint16_t>(RequiredIntIn(info, "MVer", 0, 0xFFFF));
  SVer = static_cast<uint16_t>(RequiredIntIn(info, "SVer", 0, 0xFFFF));
  if (info.attribute("DeviceClass")) DeviceClass = Text(info, "DeviceClass");
  // An absent Locked means unlocked and an absent IsLastVersion means latest, although a fresh
  // TDeviceDefine starts with IsLastVersion false.
  Locked = info.attribute("Locked") ? StrToBool(Text(info, "Locked")) : false;
  IsLastVersion = info.attribute("IsLastVersion") ? StrToBool(Text(info, "IsLastVersion")) : true;
}

void TDeviceDefine::LoadFromNode(const pugi::xml_node& node) {
  TDeviceDefine loaded;
  // The scratch definition's constructor stamped its own CreateTime. Copying this definition's
  // times and DeviceClass in lets LoadInfo's fallbacks (a damaged time, a missing DeviceClass)
  // keep the current values.
  loaded.CreateTime = CreateTime;
  loaded.ModifyTime = ModifyTime;
  loaded.DeviceClass = DeviceClass;
  loaded.LoadInfo(RequiredChild(node, "DefineInfo"));
  // A missing list element gives an empty pugixml node whose children are none, so that list loads
  // empty.
  loaded.PropertyGroups.LoadFromNode(node.child("PropertyGroups"));
  loaded.ParamGroups.LoadFromNode(node.child("ParameterGroups"));
  loaded.Properties.LoadFromNode(node.child("Properties"));
  loaded.Parameters.LoadFromNode(node.child("Parameters"));
  // Reached only when every part above has loaded. SwapItems exchanges items, not owners, so these
  // lists still mark this definition modified, and the old items leave with the scratch object.
  TakeContent(loaded);
  IsNew = false;
}

void TDeviceDefine::TakeContent(TDeviceDefine& loaded) {
  Properties.SwapItems(loaded.Properties);
  Parameters.SwapItems(loaded.Parameters);
  PropertyGroups.SwapItems(loaded.PropertyGroups);
  ParamGroups.SwapItems(loaded.ParamGroups);
  CreateTime = loaded.CreateTime;
  ModifyTime = loaded.ModifyTime;
  MVer = loaded.MVer;
  BVer = loaded.BVer;
  SVer = loaded.SVer;
  DeviceName = loaded.DeviceName;
  BaseAddr = loaded.BaseAddr;
  Locked = loaded.Locked;
  IsLastVersion = loaded.IsLastVersion;
  DeviceClass = loaded.DeviceClass;
}

void TDeviceDefine::SaveToNode(pugi::xml_node& node) const {
  pugi::xml_node info = node.append_child("DefineInfo");
  AddAttr(info, "CreateTime", FormatDateTimeISO(CreateTime));
  AddAttr(info, "ModifyTime", FormatDateTimeISO(ModifyTime));
  AddAttr(info, "DeviceName", DeviceName);
  AddAttr(info, "BaseAddr", BaseAddr);
  AddAttr(info, "BVer", BVer);
  AddAttr(info, "MVer", MVer);
  AddAttr(info, "SVer", SVer);
  AddAttr(info, "Locked", BoolText(Locked));
  AddAttr(info, "IsLastVersion", BoolText(IsLastVersion));
  AddAttr(info, "DeviceClass", DeviceClass);
  pugi::xml_node propertyGroups = node.append_child("PropertyGroups");
  PropertyGroups.SaveToNode(propertyGroups, "PropertyGroup");
  pugi::xml_node paramGroups = node.append_child("ParameterGroups");
  ParamGroups.SaveToNode(paramGroups, "ParameterGroup");
  pugi::xml_node properties = node.append_child("Properties");
  Properties.SaveToNode(properties, "Property");
  pugi::xml_node parameters = node.append_child("Parameters");
  Parameters.SaveToNode(parameters, "Parameter");
}

std::string TDeviceDefine::Version() const {
  // Each part is padded to two digits: BVer 1, MVer 2, SVer 10 give "01.02.10".
  return ZeroPad(BVer, 2) + "." + ZeroPad(MVer, 2) + "." + ZeroPad(SVer, 2);
}

void TDeviceDefine::AddVersion() {
  // Example: from 00.00.31, SVer reaches 32 and resets to 0, and MVer becomes 1, giving
  // "00.01.00". BVer has no carry limit.
  if (++SVer < 32) return;
  SVer = 0;
  if (++MVer < 32) return;
  MVer = 0;
  ++BVer;
}

void TDeviceDefine::SetBaseAddr(const std::string& baseAddr) {
  BaseAddr = baseAddr;
  // Unlike writing BaseAddr directly, this marks the definition modified.
  Modifyed = true;
}

namespace {
template <class List>
bool GroupInUse(const List& items, int groupID) {
  // True as soon as one item is in the group, which tells a caller whether a group still has
  // members.
  for (const auto& item : items)
    if (item->GroupID == groupID) return true;
  return false;
}

template <class List>
void ReplaceGroupID(List& items, int oldID, int newID) {
  // GroupID is written directly, so unlike the list's editing operations this does not mark the
  // definition modified.
  for (const auto& item : items)
    if (item->GroupID == oldID) item->GroupID = newID;
}
}  // namespace

bool TDeviceDefine::CheckPropertyGroupUse(int groupID) const {
  return GroupInUse(Properties, groupID);
}
bool TDeviceDefine::CheckParameterGroupUse(int groupID) const {
  return GroupInUse(Parameters, groupID);
}
void TDeviceDefine::UpgatePropertyGroupID(int oldID, int newID) {
  ReplaceGroupID(Properties, oldID, newID);
}
void TDeviceDefine::UpdateParameterGroupID(int oldID, int newID) {
  ReplaceGroupID(Parameters, oldID, newID);
}

}  // namespace kvz
