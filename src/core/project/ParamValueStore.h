#pragma once

// Stored parameter and property values of the devices, kept in the project for the device editors.

#include <string>

#include "OwnedList.h"
#include "ProjectXml.h"

namespace kvz {

class TStoreValue {
 public:
  void LoadFromNode(pugi::xml_node element);
  void SaveToNode(xml::TWriter& element) const;

  int ID = 0;         // property or parameter definition of the device library
  std::string Value;  // display form of the value
};

class TStoreValues : public TOwnedList<TStoreValue> {
 public:
  // Replaces the value of the first item with that ID, or appends a new item.
  void SetValueByID(int ID, const std::string& Value);
  // The value of the first item with that ID, or empty text.
  std::string GetValueByID(int ID) const;

  void LoadFromNode(pugi::xml_node element);
  void SaveToNode(xml::TWriter& element) const;
};

class TDeviceValueStore {
 public:
  void LoadFromNode(pugi::xml_node element);
  void SaveToNode(xml::TWriter& element) const;

  TStoreValues PropertyValues;
  TStoreValues ParamValues;
  std::string DeviceID;  // object ID of the device node or IP node
};

class TValueStoreManager : public TOwnedList<TDeviceValueStore> {
 public:
  TDeviceValueStore& CreateNew(const std::string& DeviceID);
  TDeviceValueStore* GetByID(const std::string& DeviceID) const;
  void RemoveByID(const std::string& DeviceID);

  // Empties the list first.
  void LoadFromNode(pugi::xml_node element);
  void SaveToNode(xml::TWriter& element) const;
};

}  // namespace kvz
