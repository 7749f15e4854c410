#pragma once

// A device definition: every property and parameter of one device model, grouped for display, with
// data type, editor kind, limits, default, captions and allowed values.

#include <cstdint>
#include <filesystem>
#include <string>

#include "BaseObj.h"
#include "DPTypeUnit.h"
#include "MultiLangLabel.h"
#include "PCViewTypeUnit.h"
#include "PermissionUnit.h"
#include "ValueList.h"
#include "common/MyUtilityUnit.h"

namespace kvz {

// A reference to a catalogue entry that keeps the number the file named, so that an item whose entry
// the catalogue lacks is written back with the same number.
template <class T>
struct TCatalogueRef {
  const T* Entry = nullptr;
  int Number = 0;

  int ID() const { return Entry != nullptr ? Entry->ID : Number; }
  void Set(const T* entry, int number) {
    Entry = entry;
    Number = number;
  }
  friend bool operator==(const TCatalogueRef&, const TCatalogueRef&) = default;
};

class TBaseGroup : public TBaseObj {
 public:
  void LoadFromNode(const pugi::xml_node& node) override;
  void SaveToNode(pugi::xml_node& node) const override;

  TMuiltiLangLabel PCLabel;
  TMuiltiLangLabel PCDesc;
  TCatalogueRef<TPermission> Permission;
};

class TPropertyGroup : public TBaseObjOf<TPropertyGroup, TBaseGroup> {};
class TParamGroup : public TBaseObjOf<TParamGroup, TBaseGroup> {};

enum TParamType { ptProperty = 0, ptParameter = 1 };

class TBaseParam : public TBaseObj {
 public:
  explicit TBaseParam(TParamType paramType) : ParamType(paramType) {}
  void LoadFromNode(const pugi::xml_node& node) override;
  void SaveToNode(pugi::xml_node& node) const override;

  // The data type number that selects the value encoding (the file's number when the catalogue lacks it).
  int DataTypeID() const { return DPType.ID(); }

  std::string Value;  // a property's expected or initial value in display form
  bool ReadOnly = false;
  std::string Desc;
  std::string DefaultValue;
  std::string MinValue, MaxValue;
  TMuiltiLangLabel PCLabel;
  TMuiltiLangLabel PCDesc;
  TValueList ValueList;
  TCatalogueRef<TDPType> DPType;
  TCatalogueRef<TPCViewType> ViewType;
  TParamType ParamType;  // set by the class, never loaded or saved
  TCatalogueRef<TPermission> Permission;
  bool IsDiscard = false;
  int GroupID = -1;  // -1: in no group
};

class TProperty : public TBaseObjOf<TProperty, TBaseParam> {
 public:
  TProperty() : TBaseObjOf(ptProperty) {}
};

class TParam : public TBaseObjOf<TParam, TBaseParam> {
 public:
  TParam() : TBaseObjOf(ptParameter) {}
};

class TDeviceDefine : public TBaseManager {
 public:
  TDeviceDefine();
  TDeviceDefine(const TDeviceDefine&) = delete;
  TDeviceDefine& operator=(const TDeviceDefine&) = delete;

  // Reads the first top-level Root. The definition changes only when the whole file loads; errors
  // (ELibraryError, EConvertError) name the file.
  void LoadFromFile(const std::filesystem::path& fileName);
  void ImportFromFile(const std::filesystem::path& fileName) { LoadFromFile(fileName); }
  // Loads, then starts a new definition from it: IsNew and version 0.0.1.
  void InitNewDefine(const std::filesystem::path& fileName);
  // Stamps ModifyTime and writes the file atomically.
  void SaveToFile(const std::filesystem::path& fileName);
  // The content on an element: DefineInfo and the four lists. Loading replaces everything, or nothing
  // when it fails.
  void LoadFromNode(const pugi::xml_node& node);
  void SaveToNode(pugi::xml_node& node) const;

  // "BB.MM.SS", each part at least two digits.
  std::string Version() const;
  // The minor number counts to 31, then carries into the middle and the middle into the major number.
  void AddVersion();
  void SetBaseAddr(const std::string& baseAddr);

  bool CheckPropertyGroupUse(int groupID) const;
  bool CheckParameterGroupUse(int groupID) const;
  void UpgatePropertyGroupID(int oldID, int newID);
  void UpdateParameterGroupID(int oldID, int newID);

  TBaseObjs<TProperty> Properties{this};
  TBaseObjs<TParam> Parameters{this};
  TBaseObjs<TPropertyGroup> PropertyGroups{this};
  TBaseObjs<TParamGroup> ParamGroups{this};
  TDateTime CreateTime;
  bool IsNew = true;
  TDateTime ModifyTime;
  uint16_t MVer = 0, BVer = 0, SVer = 1;
  std::string DeviceName;
  std::string BaseAddr = "00000000";
  bool Locked = false;
  bool IsLastVersion = false;
  std::string DeviceClass;

 private:
  void LoadInfo(const pugi::xml_node& info);
  void TakeContent(TDeviceDefine& loaded);
};

}  // namespace kvz
