#pragma once

// The allowed values of a property or parameter, each with a caption and a description.

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "MultiLangLabel.h"

namespace kvz {

struct TValueItem {
  std::string Value;  // the stored value this choice stands for
  TMuiltiLangLabel PCLabel;
  TMuiltiLangLabel PCDesc;
  friend bool operator==(const TValueItem&, const TValueItem&) = default;
};

class TValueList {
 public:
  int ValueCount() const { return static_cast<int>(FItems.size()); }
  // The choice at `index`, or nullptr out of range.
  const TValueItem* GetValues(int index) const;
  void Add(TValueItem item) { FItems.push_back(std::move(item)); }
  void Assign(const TValueList& other) { FItems = other.FItems; }

  // XML form: an element `name` under `parent` with one child per choice (attribute Value, children
  // PCLabel and PCDesc).
  void LoadFromNode(const pugi::xml_node& parent, const char* name);
  void SaveToNode(pugi::xml_node& parent, const char* name) const;

  // Text form: Value "@$@" label "@!@" description, choices joined by "@:@".
  std::string ValueStr() const;
  void SetValueStr(std::string_view text);

  friend bool operator==(const TValueList&, const TValueList&) = default;

 private:
  std::vector<TValueItem> FItems;
};

}  // namespace kvz
