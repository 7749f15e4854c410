/*
 * Saves the project as one XML document and loads it back. Saving writes Root with a FileType
 * value, then the Project element with the scalar settings, then the IP nodes, buildings, name
 * lists and value stores. Loading parses into a fresh TProject, checks the root and FileType,
 * reads the sections, and only then moves the result into this project. Unreadable or foreign
 * files make the load return false with a reason, while conversion errors from the sections are
 * rethrown with the source name.
 */
#include "ProjectData.h"

#include "ProjectXml.h"
#include "common/ConvertError.h"
#include "common/FileUtil.h"

namespace kvz {

namespace {

// Written by SaveToText and required by TakeOver; a file with any other value is refused.
constexpr const char* kFileType = "RQ-Project";

// Literal tabs and line breaks in attribute values are kept as they are, not turned into blanks, so
// multi-line descriptions survive a round trip.
constexpr unsigned kParseOptions = pugi::parse_default & ~pugi::parse_wconv_attribute;

// The reason is optional: with a null pointer the caller gets only false.
bool Refuse(std::string* reason, const std::string& text) {
  if (reason != nullptr) *reason = text;
  return false;
}

}  // namespace

TIPTableItem* TIPTable::GetItemByIP(const std::string& IP) const {
  return Find([&](const TIPTableItem& item) { return item.IP == IP; });
}

void TProject::SaveProjectNode(xml::TWriter& element) const {
  element.Text("Name", Name);
  element.Text("Brief", Brief);
  element.Text("IPSeg", IPSeg);
  element.Text("Description", Description);
  // Flags are stored as "1" or "0"; on load any other text, or an absent value, reads as false.
  element.Text("EnableUnicode", EnableUnicode ? "1" : "0");
  element.Text("RightAlignCode", RightAlignCode ? "1" : "0");
}

void TProject::LoadProjectNode(pugi::xml_node element) {
  xml::TReader in(element);
  Name = in.Text("Name");
  Brief = in.Text("Brief");
  IPSeg = in.Text("IPSeg");
  Description = in.Text("Description");
  EnableUnicode = in.OptionalText("EnableUnicode") == "1";
  RightAlignCode = in.OptionalText("RightAlignCode") == "1";
}

std::string TProject::SaveToText() const {
  std::string text;
  xml::TWriter root(text);
  root.Declaration();
  root.Open("Root");
  root.Text("FileType", kFileType);
  root.Open("Project");
  SaveProjectNode(root);
  root.Close();
  root.Child("IPNodes", IPNodes);
  root.Child("Buildings", Buildings);
  root.Child("NameLists", NameList);
  root.Child("ValueStores", ValueStoreManager);
  root.Close();
  return text;
}

bool TProject::SaveToFile(const std::string& FileName) {
  // A failed write throws instead of returning false, and Modifyed stays set, so the project still
  // counts as unsaved.
  if (auto error = WriteFileAtomic(FileName, SaveToText())) throw EFileError(*error);
  Modifyed = false;
  return true;
}

bool TProject::LoadFromFile(const std::string& FileName, std::string* Reason) {
  TProject loaded;
  // Parsing into the fresh project's own document leaves this project's document untouched if the
  // load fails.
  pugi::xml_parse_result parsed = loaded.ProjectDoc.load_file(FileName.c_str(), kParseOptions);
  // Only a missing or unreadable file is refused here; every other parse failure reaches TakeOver,
  // which reports the description and byte offset.
  if (parsed.status == pugi::status_file_not_found || parsed.status == pugi::status_io_error)
    return Refuse(Reason, "\"" + FileName + "\": cannot be read");
  return TakeOver(std::move(loaded), parsed, FileName, Reason);
}

bool TProject::LoadFromText(std::string_view Text, const std::string& SourceName, std::string* Reason) {
  TProject loaded;
  pugi::xml_parse_result parsed = loaded.ProjectDoc.load_buffer(Text.data(), Text.size(), kParseOptions);
  return TakeOver(std::move(loaded), parsed, SourceName, Reason);
}

bool TProject::TakeOver(TProject&& loaded, const pugi::xml_parse_result& parsed,
                        const std::string& SourceName, std::string* Reason) {
  // The file is read into a fresh project that replaces this one only when all of it was read: a failed
  // load never leaves a half-read project that could be saved over a good file.
  if (!parsed)
    return Refuse(Reason, "\"" + SourceName + "\": not an XML file (" + parsed.description() + " at byte " +
                              std::to_string(parsed.offset) + ")");
  pugi::xml_node root = loaded.ProjectDoc.child("Root");
  if (!root) return Refuse(Reason, "\"" + SourceName + "\": not a project file (no Root element)");
  pugi::xml_attribute fileType = root.attribute("FileType");
  // A missing FileType is refused just like a wrong one.
  if (!fileType || std::string_view(fileType.value()) != kFileType)
    return Refuse(Reason, "\"" + SourceName + "\": not a project file (FileType is not " + kFileType + ")");
  // A conversion error discards the loaded project and leaves this one unchanged; only the message
  // gains the source name.
  try {
    loaded.LoadSections(root);
  } catch (const EConvertError& error) {
    throw EConvertError("\"" + SourceName + "\": " + error.what());
  }
  *this = std::move(loaded);
  // The freshly loaded project matches its source, so it starts out unmodified.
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

// An unknown ID gives empty text, not "0".
std::string TProject::GetGatewayNodeID(const std::string& ID) const {
  const TIPNode* node = IPNodes.GetNodeByID(ID);
  return node != nullptr ? std::to_string(node->NodeID) : std::string();
}

// An unknown node or an unknown resource both give 0.
int TProject::GetVResID(const std::string& NodeID, const std::string& VResID) const {
  const TIPNode* node = IPNodes.GetNodeByID(NodeID);
  const TVideoResource* resource = node != nullptr ? node->VideoResources.FindByID(VResID) : nullptr;
  return resource != nullptr ? resource->ResID : 0;
}

// Every node is visited because a resource of any node may point at the given node's resource.
void TProject::RemoveVResMap(const std::string& NodeID, const std::string& ResID) {
  for (TIPNode& node : IPNodes) node.VideoResources.RemoveMapRef(NodeID, ResID);
}

void TProject::RemoveVResIPMap(const std::string& NodeID) {
  for (TIPNode& node : IPNodes) node.VideoResources.RemoveMapIPRef(NodeID);
}

// The first node with that NodeID supplies its Input; if none has it, the result is empty text.
std::string TProject::GetInputByNodeID(int NodeID) const {
  const TIPNode* node = IPNodes.GetNodeByNodeID(NodeID);
  return node != nullptr ? node->Input : std::string();
}

}  // namespace kvz
