/*
 * Loads, saves and looks up the values stored per device. Each device store holds two ID-keyed
 * value lists, written as Prop and Param, and the manager holds one store per DeviceID. Lookups go
 * by first match. SetValueByID updates in place or appends, so it never adds a second item with an
 * existing ID, but duplicates read from a file are kept and only the first is seen.
 */
#include "ParamValueStore.h"

#include "ProjectXml.h"

namespace kvz {

void TStoreValue::LoadFromNode(pugi::xml_node element) {
  xml::TReader in(element);
  ID = in.Int("ID");
  Value = in.Text("Value");
}

void TStoreValue::SaveToNode(xml::TWriter& element) const {
  element.Int("ID", ID);
  element.Text("Value", Value);
}

void TStoreValues::SetValueByID(int ID, const std::string& Value) {
  // Only the first item with this ID is updated; later duplicates keep their old values.
  if (TStoreValue* item = Find([&](const TStoreValue& value) { return value.ID == ID; })) {
    item->Value = Value;
    return;
  }
  auto item = std::make_unique<TStoreValue>();
  item->ID = ID;
  item->Value = Value;
  Add(std::move(item));
}

std::string TStoreValues::GetValueByID(int ID) const {
  const TStoreValue* item = Find([&](const TStoreValue& value) { return value.ID == ID; });
  // An absent ID and a stored empty value both give empty text, so callers cannot tell them apart.
  return item != nullptr ? item->Value : std::string();
}

// Unlike TValueStoreManager::LoadFromNode, no Clear is done here before the items are read.
void TStoreValues::LoadFromNode(pugi::xml_node element) {
  xml::LoadItems<TStoreValue>(*this, element);
}

void TStoreValues::SaveToNode(xml::TWriter& element) const {
  xml::SaveItems(*this, element, "StoreValue");
}

void TDeviceValueStore::LoadFromNode(pugi::xml_node element) {
  xml::TReader in(element);
  DeviceID = in.Text("DeviceID");
  if (pugi::xml_node prop = element.child("Prop")) PropertyValues.LoadFromNode(prop);
  if (pugi::xml_node param = element.child("Param")) ParamValues.LoadFromNode(param);
}

void TDeviceValueStore::SaveToNode(xml::TWriter& element) const {
  element.Text("DeviceID", DeviceID);
  element.Child("Prop", PropertyValues);
  element.Child("Param", ParamValues);
}

// No check for an existing store with this DeviceID: a second one is appended, and GetByID and
// RemoveByID reach only the first.
TDeviceValueStore& TValueStoreManager::CreateNew(const std::string& DeviceID) {
  auto store = std::make_unique<TDeviceValueStore>();
  store->DeviceID = DeviceID;
  return Add(std::move(store));
}

TDeviceValueStore* TValueStoreManager::GetByID(const std::string& DeviceID) const {
  return Find([&](const TDeviceValueStore& store) { return store.DeviceID == DeviceID; });
}

void TValueStoreManager::RemoveByID(const std::string& DeviceID) {
  DeleteFirst([&](const TDeviceValueStore& store) { return store.DeviceID == DeviceID; });
}

void TValueStoreManager::LoadFromNode(pugi::xml_node element) {
  // Clearing first makes a load replace the stores rather than add to them.
  Clear();
  xml::LoadItems<TDeviceValueStore>(*this, element);
}

void TValueStoreManager::SaveToNode(xml::TWriter& element) const {
  xml::SaveItems(*this, element, "DeviceValue");
}

}  // namespace kvz
