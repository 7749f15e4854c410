/*
 * Holds one display value per shown property or parameter and converts it with the value codec,
 * using separators taken from the program's current language settings. TParamValueManager owns the
 * items through unique_ptr, so references handed out by AddItem and GetItemByID stay valid as more
 * items are added. Values reach an attached row through SetValueStr. The Modified flag is set or
 * cleared by the manager's reset, save and load.
 */
#include "ParamValue.h"

#include "LibraryXml.h"
#include "lang/AppLanguageUnit.h"

namespace kvz {

namespace {
// The codec's separators are single bytes; a separator outside ASCII keeps the default.
char SingleByte(const std::string& separator, char fallback) {
  return separator.size() == 1 ? separator[0] : fallback;
}
}  // namespace

TValueFormat CurrentValueFormat() {
  TFormatSettings settings = AppLanguage().FormatSettings();
  TValueFormat format;
  format.DecimalSeparator = SingleByte(settings.DecimalSeparator, format.DecimalSeparator);
  format.TimeSeparator = SingleByte(settings.TimeSeparator, format.TimeSeparator);
  format.DateSeparator = SingleByte(settings.DateSeparator, format.DateSeparator);
  format.ShortDateFormat = settings.ShortDateFormat;
  return format;
}

void TParamValueItem::SetValueStr(const std::string& value) {
  FValueStr = value;
  // With no row attached, the text is only stored.
  if (Control != nullptr) Control->SetParamValue(FValueStr);
}

TBytes TParamValueItem::GetCommValueStr() const {
  return EncodeValue(ParamDefine->DataTypeID(), FValueStr, CurrentValueFormat());
}

void TParamValueItem::SetCommValueStr(std::string_view bytes) {
  // FValueStr is passed as the old display, which DecodeValue returns for a type it cannot
  // convert. When decoding raises, SetValueStr is never reached.
  SetValueStr(DecodeValue(ParamDefine->DataTypeID(), bytes, FValueStr, CurrentValueFormat()));
}

TParamValueItem& TParamValueManager::AddItem(const TBaseParam* paramDefine) {
  FItems.push_back(std::make_unique<TParamValueItem>(paramDefine));
  return *FItems.back();
}

TParamValueItem* TParamValueManager::GetItemByID(int id) const {
  for (const auto& item : FItems)
    if (item->ParamDefine->ID == id) return item.get();
  return nullptr;
}

void TParamValueManager::ResetToDefaultValue() {
  for (const auto& item : FItems) {
    const TBaseParam& define = *item->ParamDefine;
    item->SetValueStr(define.ParamType == ptParameter ? define.DefaultValue : define.Value);
    item->Modified = true;
  }
}

void TParamValueManager::SaveParamValueToNode(pugi::xml_node& node) {
  for (const auto& item : FItems) {
    pugi::xml_node child = node.append_child("Item");
    library::AddAttr(child, "ID", item->ParamDefine->ID);
    library::AddAttr(child, "Value", item->ValueStr());
    item->Modified = false;
  }
}

void TParamValueManager::LoadParamValueFromNode(const pugi::xml_node& node) {
  // Every ID is read before any value changes, so a damaged list changes nothing.
  std::vector<std::pair<TParamValueItem*, std::string>> values;
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    TParamValueItem* item = GetItemByID(library::RequiredInt(child, "ID"));
    // IDs with no value here are dropped. A malformed ID raises before any value has changed.
    if (item != nullptr) values.emplace_back(item, library::Text(child, "Value"));
  }
  for (auto& [item, value] : values) {
    item->SetValueStr(value);
    item->Modified = false;
  }
}

}  // namespace kvz
