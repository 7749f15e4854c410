#pragma once

// The value an editor keeps for each shown property or parameter: its display form, converted to and
// from the device form on demand, and pushed into the editing row that shows it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DeviceDefine.h"
#include "ValueCodec.h"

namespace kvz {

// The editing row that shows a value; the desktop program's editors implement it.
class TParamValueControl {
 public:
  virtual ~TParamValueControl() = default;
  // Puts a new display value into the row without reporting it as a user change.
  virtual void SetParamValue(const std::string& value) = 0;
};

class TParamValueItem {
 public:
  explicit TParamValueItem(const TBaseParam* paramDefine) : ParamDefine(paramDefine) {}

  const std::string& ValueStr() const { return FValueStr; }
  // Stores the display text and passes it to the row. Modified is left to the caller.
  void SetValueStr(const std::string& value);
  // The device form of the display text (EConvertError when a strict type cannot read it).
  TBytes GetCommValueStr() const;
  // Converts device bytes to the display form, stores and passes it like SetValueStr. On a conversion
  // error nothing changes.
  void SetCommValueStr(std::string_view bytes);
  // The definition's default, without passing it to the row.
  void LoadDefault() { FValueStr = ParamDefine->DefaultValue; }

  const TBaseParam* ParamDefine;
  bool Modified = false;
  TParamValueControl* Control = nullptr;

 private:
  std::string FValueStr;
};

class TParamValueManager {
 public:
  TParamValueItem& AddItem(const TBaseParam* paramDefine);
  // The value of that property or parameter, or nullptr.
  TParamValueItem* GetItemByID(int id) const;
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  TParamValueItem& GetItems(int index) const { return *FItems[static_cast<size_t>(index)]; }

  // Parameters take their default, properties their expected value; every value counts as modified.
  void ResetToDefaultValue();
  // One Item (ID, Value) per value; every value then counts as stored.
  void SaveParamValueToNode(pugi::xml_node& node);
  // Applies the Items whose ID has a value here; others are ignored. EConvertError for a non-numeric ID.
  void LoadParamValueFromNode(const pugi::xml_node& node);

 private:
  std::vector<std::unique_ptr<TParamValueItem>> FItems;
};

// The separators of the program's current format settings.
TValueFormat CurrentValueFormat();

}  // namespace kvz
