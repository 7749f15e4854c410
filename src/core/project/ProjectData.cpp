#include "ProjectData.h"

#include "ProjectXml.h"
#include "common/ConvertError.h"
#include "common/FileUtil.h"

namespace kvz {

namespace {

constexpr const char* kFileType = "RQ-Project";

// Literal tabs and line breaks in attribute values are kept as they are, not turned into blanks, so
// multi-line descriptions survive a round trip.
constexpr unsigned kParseOptions = pugi::parse_default & ~pugi::parse_wconv_attribute;

class TStringWriter : public pugi::xml_writer {
 public:
  explicit TStringWriter(std::string& target) : FTarget(target) {}
  void write(const void* data, size_t size) override { FTarget.append(static_cast<const char*>(data), size); }

 private:
  std::string& FTarget;
};

bool Refuse(std::string* reason, const std::string& text) {
  if (reason != nullptr) *reason = text;
  return false;
}

}  // namespace

TIPTableItem* TIPTable::GetItemByIP(const std::string& IP) const {
  return Find([&](const TIPTableItem& item) { return item.IP == IP; });
}

void TProject::SaveProjectNode(pugi::xml_node element) const {
  xml::WriteText(element, "Name", Name);
  xml::WriteText(element, "Brief", Brief);
  xml::WriteText(element, "IPSeg", IPSeg);
  xml::WriteText(element, "Description", Description);
  xml::WriteText(element, "EnableUnicode", EnableUnicode ? "1" : "0");
  xml::WriteText(element, "RightAlignCode", RightAlignCode ? "1" : "0");
}

void TProject::LoadProjectNode(pugi::xml_node element) {
  Name = xml::ReadText(element, "Name");
  Brief = xml::ReadText(element, "Brief");
  IPSeg = xml::ReadText(element, "IPSeg");
  Description = xml::ReadText(element, "Description");
  EnableUnicode = xml::ReadOptionalText(element, "EnableUnicode") == "1";
  RightAlignCode = xml::ReadOptionalText(element, "RightAlignCode") == "1";
}

std::string TProject::SaveToText() {
  ProjectDoc.reset();
  pugi::xml_node declaration = ProjectDoc.append_child(pugi::node_declaration);
  declaration.append_attribute("version").set_value("1.0");
  declaration.append_attribute("encoding").set_value("UTF-8");
  pugi::xml_node root = ProjectDoc.append_child("Root");
  root.append_attribute("FileType").set_value(kFileType);
  SaveProjectNode(root.append_child("Project"));
  IPNodes.SaveToNode(root.append_child("IPNodes"));
  Buildings.SaveToNode(root.append_child("Buildings"));
  NameList.SaveToNode(root.append_child("NameLists"));
  ValueStoreManager.SaveToNode(root.append_child("ValueStores"));

  std::string text;
  TStringWriter writer(text);
  ProjectDoc.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
  return text;
}

bool TProject::SaveToFile(const std::string& FileName) {
  if (auto error = WriteFileAtomic(FileName, SaveToText())) throw EFileError(*error);
  Modifyed = false;
  return true;
}

bool TProject::LoadFromFile(const std::string& FileName, std::string* Reason) {
  std::optional<std::string> bytes = ReadFileBytes(FileName);
  if (!bytes) return Refuse(Reason, "\"" + FileName + "\": cannot be read");
  return LoadFromText(*bytes, FileName, Reason);
}

bool TProject::LoadFromText(std::string_view Text, const std::string& SourceName, std::string* Reason) {
  // Read into a fresh project and take it over only when all of it was read: a failed load never leaves
  // a half-read project that could be saved over a good file.
  TProject loaded;
  pugi::xml_parse_result parsed = loaded.ProjectDoc.load_buffer(Text.data(), Text.size(), kParseOptions);
  if (!parsed)
    return Refuse(Reason, "\"" + SourceName + "\": not an XML file (" + parsed.description() + " at byte " +
                              std::to_string(parsed.offset) + ")");
  pugi::xml_node root = loaded.ProjectDoc.child("Root");
  if (!root) return Refuse(Reason, "\"" + SourceName + "\": not a project file (no Root element)");
  pugi::xml_attribute fileType = root.attribute("FileType");
  if (!fileType || std::string_view(fileType.value()) != kFileType)
    return Refuse(Reason, "\"" + SourceName + "\": not a project file (FileType is not " + kFileType + ")");
  try {
    loaded.LoadSections(root);
  } catch (const EConvertError& error) {
    throw EConvertError("\"" + SourceName + "\": " + error.what());
  }
  *this = std::move(loaded);
  Modifyed = false;
  return true;
}

void TProject::LoadSections(pugi::xml_node root) {
  // Sections are found by name, so their order in the file does not matter; a missing one stays empty.
  if (pugi::xml_node project = root.child("Project")) LoadProjectNode(project);
  if (pugi::xml_node nodes = root.child("IPNodes")) IPNodes.LoadFromNode(nodes);
  if (pugi::xml_node buildings = root.child("Buildings")) Buildings.LoadFromNode(buildings);
  if (pugi::xml_node names = root.child("NameLists")) NameList.LoadFromNode(names);
  if (pugi::xml_node stores = root.child("ValueStores")) ValueStoreManager.LoadFromNode(stores);
}

std::string TProject::GetGatewayNodeID(const std::string& ID) const {
  const TIPNode* node = IPNodes.GetNodeByID(ID);
  return node != nullptr ? std::to_string(node->NodeID) : std::string();
}

int TProject::GetVResID(const std::string& NodeID, const std::string& VResID) const {
  const TIPNode* node = IPNodes.GetNodeByID(NodeID);
  const TVideoResource* resource = node != nullptr ? node->VideoResources.FindByID(VResID) : nullptr;
  return resource != nullptr ? resource->ResID : 0;
}

void TProject::RemoveVResMap(const std::string& NodeID, const std::string& ResID) {
  for (TIPNode& node : IPNodes) node.VideoResources.RemoveMapRef(NodeID, ResID);
}

void TProject::RemoveVResIPMap(const std::string& NodeID) {
  for (TIPNode& node : IPNodes) node.VideoResources.RemoveMapIPRef(NodeID);
}

std::string TProject::GetInputByNodeID(int NodeID) const {
  const TIPNode* node = IPNodes.GetNodeByNodeID(NodeID);
  return node != nullptr ? node->Input : std::string();
}

}  // namespace kvz
