#pragma once

// The project: one intercom installation in memory, its project file, and the device tables and name
// lists generated from it. The model has no locks; workers get tables generated beforehand.

#include <pugixml.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

#include "Building.h"
#include "DeviceNode.h"
#include "IPNode.h"
#include "OwnedList.h"
#include "ParamValueStore.h"
#include "ProjectXml.h"
#include "VideoResource.h"

namespace kvz {

// A file that cannot be written or read; the message names the file.
class EFileError : public std::runtime_error {
 public:
  explicit EFileError(const std::string& message) : std::runtime_error(message) {}
};

// Reserved: created and destroyed with the project, filled by nothing, never saved.
class TIPTableItem {
 public:
  std::string Input;
  std::string IP;
};
class TIPTable : public TOwnedList<TIPTableItem> {
 public:
  TIPTableItem* GetItemByIP(const std::string& IP) const;
};

// Reserved: written as an empty NameLists element.
class TNameItem {};
class TNameList : public TOwnedList<TNameItem> {
 public:
  void LoadFromNode(pugi::xml_node) {}
  void SaveToNode(xml::TWriter&) const {}
};

// The bytes of a name-list file: 8-bit text in the code page without byte-order mark, or, when a name
// holds a character the code page lacks, UTF-8 after the bytes EF BB BF, so that importing the file
// gives every name back instead of a '?' in its place.
std::string NameListBytes(std::string_view text);

class TProject {
 public:
  TProject() = default;
  TProject(TProject&&) noexcept = default;
  TProject& operator=(TProject&&) noexcept = default;

  // Project file. A file that is not a project (unreadable, not XML, no Root, another FileType) gives
  // false, with the reason in `Reason`. A project file with a wrong attribute raises EConvertError naming
  // the file, element and attribute. Either way the project is left exactly as it was.
  bool LoadFromFile(const std::string& FileName, std::string* Reason = nullptr);
  // As LoadFromFile, from the file's bytes; `SourceName` names them in messages.
  bool LoadFromText(std::string_view Text, const std::string& SourceName, std::string* Reason = nullptr);
  // Writes atomically (a temporary file beside the target, then a rename). A failure raises EFileError,
  // leaves the old file intact and Modifyed unchanged; success clears Modifyed.
  bool SaveToFile(const std::string& FileName);
  // The file's bytes, written straight from the model: UTF-8 XML with two-space indentation.
  std::string SaveToText() const;

  // Device tables as UTF-8 text; TableBytes (DeviceTables.h) gives the bytes the devices receive.
  // Building filters and nodes are object IDs; an empty filter selects the whole project. A device
  // address or virtual address that must be a number and is not raises EConvertError.
  std::string GenBuildingRoomTable(const std::string& BuildingID) const;
  std::string GenGatewayTable() const;
  std::string GenDSNameList(const std::string& BuildingID, const std::string& CurrIPGID) const;
  std::string GenDSNameList_Unicode(const std::string& BuildingID, const std::string& CurrIPGID) const;
  std::string GenIMNameList(const std::string& BuildingID, const std::string& CurrIPGID) const;
  std::string GenIMMapGL(const std::string& ID) const;
  std::string GenVResTable(const std::string& ID) const;
  std::string GenSipTable() const;

  // Name-list file as UTF-8 text; NameListBytes gives the bytes written to disk.
  std::string GenExportRoomTable() const;
  // Applies a name-list file: false (nothing changed) when it is not one. Every line is checked before
  // any is applied, so a bad GATEWAY_SN raises EConvertError and changes nothing. An unreadable file
  // raises EFileError. Does not touch Modifyed: the caller marks the project changed.
  bool ImportNames(const std::string& FileName);
  bool ImportNameList(std::string_view Bytes);

  // Decimal NodeID of the IP node with object ID `ID`, or empty text.
  std::string GetGatewayNodeID(const std::string& ID) const;
  // ResID of the video resource `VResID` of the IP node `NodeID` (object IDs), or 0.
  int GetVResID(const std::string& NodeID, const std::string& VResID) const;
  // Unmaps, in every IP node, the resources mapped to resource `ResID` (object ID) of node `NodeID`.
  void RemoveVResMap(const std::string& NodeID, const std::string& ResID);
  // Unmaps, in every IP node, the resources mapped to any resource of node `NodeID`.
  void RemoveVResIPMap(const std::string& NodeID);
  // Input of the first IP node whose NodeID is `NodeID`, or empty text.
  std::string GetInputByNodeID(int NodeID) const;

  std::string Name;
  std::string IPSeg;
  std::string Description;
  std::string Brief;
  TIPNodes IPNodes;
  TIPTable IPTable;
  TNameList NameList;
  TBuildings Buildings;
  bool Modifyed = false;
  TValueStoreManager ValueStoreManager;
  pugi::xml_document ProjectDoc;  // the document the project file was last read into
  bool EnableUnicode = false;
  bool RightAlignCode = false;

 private:
  void SaveProjectNode(xml::TWriter& element) const;
  void LoadProjectNode(pugi::xml_node element);
  void LoadSections(pugi::xml_node root);
  bool TakeOver(TProject&& loaded, const pugi::xml_parse_result& parsed, const std::string& SourceName,
                std::string* Reason);
};

}  // namespace kvz
