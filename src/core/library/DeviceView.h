#pragma once

// A device view: the ordered rows of properties and parameters shown for one device model, stored
// with the complete definition in one view file (".dvf").

#include <filesystem>
#include <memory>
#include <string>

#include "BaseObj.h"
#include "DeviceDefine.h"

namespace kvz {

class TViewItem : public TBaseObjOf<TViewItem, TBaseObj> {
 public:
  // ID, PKey (when present) and ViewObjID (the row's own ID when absent).
  void LoadFromNode(const pugi::xml_node& node) override;
  void SaveToNode(pugi::xml_node& node) const override;

  int ViewObjID = 0;  // the property or parameter the row shows
};

class TDeviceView : public TBaseManager {
 public:
  TDeviceView() = default;
  TDeviceView(const TDeviceView&) = delete;
  TDeviceView& operator=(const TDeviceView&) = delete;

  // Reads LibPath + fileName. False when the file cannot be read or parsed, has no Root, or its Root's
  // FileType is not "DeviceView"; raises ELibraryError or EConvertError (naming the file) when the
  // content is damaged. The view is unchanged unless the whole file loads.
  bool LoadFromFile(const std::string& fileName);
  // Writes LibPath + fileName atomically (ELibraryError when that fails).
  void SaveToFile(const std::string& fileName);
  // Loads ViewFile when the file exists.
  void Load();
  void Save() { SaveToFile(ViewFile); }
  // Writes the view to a full path, loading it first when needed; false when writing fails.
  bool SaveToFile2(const std::filesystem::path& fullPath);

  // The view on an element: ViewName and Brief attributes, PropertyViews, ParameterViews and Define.
  void LoadViewNode(const pugi::xml_node& node);
  void SaveViewNode(pugi::xml_node& node) const;
  // The short form: ViewName, Brief and ViewFile only.
  void LoadFromNode(const pugi::xml_node& node);
  void SaveToNode(pugi::xml_node& node) const;

  // Loads Define from the definition file LibPath + defineFile.
  void ImportDefine(const std::string& defineFile);
  // Replaces both row lists by those of the other view's file; Define is left as it is. False when
  // that file is not a readable view file.
  bool ImportFromView(const TDeviceView& view);

  void UpdatePropertyRef(int orgID, int newID);
  void UpdateParameterRef(int orgID, int newID);
  void RemovePropertyRef(int id) { PropertyViews.DeleteByID(id); }
  void RemoveParameterRef(int id) { ParameterViews.DeleteByID(id); }

  // The complete definition, created empty when first asked for.
  TDeviceDefine& Define();
  // LibPath + fileName, or fileName alone when LibPath is empty.
  std::filesystem::path PathOf(const std::string& fileName) const;

  std::string ViewName;
  std::string Brief;
  TBaseObjs<TViewItem> PropertyViews{this};
  TBaseObjs<TViewItem> ParameterViews{this};
  std::string ViewFile;  // relative to LibPath
  bool Loaded = false;
  std::string LibPath;  // empty: ViewFile is a full path

 private:
  std::unique_ptr<TDeviceDefine> FDefine;
};

}  // namespace kvz
