#pragma once

// The objects a definition or view is made of, and the owning, ID-ordered lists that hold them.

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvz {

// Whatever owns object lists; every edit made through a list marks it modified.
class TBaseManager {
 public:
  virtual ~TBaseManager() = default;
  bool Modifyed = false;
};

class TBaseObj {
 public:
  TBaseObj();  // a fresh PKey
  virtual ~TBaseObj() = default;

  virtual std::unique_ptr<TBaseObj> Clone() const = 0;
  // Copies the content of an object of the same class (std::bad_cast for another class).
  virtual void Assign(const TBaseObj& source) = 0;
  // ID (required), PKey (when present) and Name.
  virtual void LoadFromNode(const pugi::xml_node& node);
  virtual void SaveToNode(pugi::xml_node& node) const;

  std::string PKey;  // persistent key: 32 upper-case hexadecimal digits
  int ID = 0;
  std::string Name;

 protected:
  void LoadKey(const pugi::xml_node& node);  // ID and PKey
  void SaveKey(pugi::xml_node& node) const;
};

// Gives a concrete class its Clone and Assign.
template <class Derived, class Base>
class TBaseObjOf : public Base {
 public:
  using Base::Base;
  std::unique_ptr<TBaseObj> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  void Assign(const TBaseObj& source) override {
    static_cast<Derived&>(*this) = dynamic_cast<const Derived&>(source);
  }
};

template <class T>
class TBaseObjs {
 public:
  explicit TBaseObjs(TBaseManager* manager) : FManager(manager) {}
  TBaseObjs(const TBaseObjs&) = delete;
  TBaseObjs& operator=(const TBaseObjs&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  T& operator[](int index) { return *FItems[static_cast<size_t>(index)]; }
  const T& operator[](int index) const { return *FItems[static_cast<size_t>(index)]; }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

  // The first item with that ID, or nullptr.
  T* GetItemByID(int id) const {
    for (const auto& item : FItems)
      if (item->ID == id) return item.get();
    return nullptr;
  }
  void ClearItems() { FItems.clear(); }
  // Appends one item per child element, whatever its name, in document order.
  void LoadFromNode(const pugi::xml_node& node) {
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      auto item = std::make_unique<T>();
      item->LoadFromNode(child);
      FItems.push_back(std::move(item));
    }
  }
  void SaveToNode(pugi::xml_node& node, const char* childName) const {
    for (const auto& item : FItems) {
      pugi::xml_node child = node.append_child(childName);
      item->SaveToNode(child);
    }
  }
  // Appends without marking the owner modified: for building a list, as a load does.
  void Append(std::unique_ptr<T> item) { FItems.push_back(std::move(item)); }
  // Exchanges the items (not the owners) with another list.
  void SwapItems(TBaseObjs& other) { FItems.swap(other.FItems); }

  // Editing operations; each marks the owner modified when it changes the list.
  // Inserts before the first item with a greater ID, so equal IDs keep their order of insertion.
  void AddObj(std::unique_ptr<T> item) {
    auto at = FItems.begin();
    while (at != FItems.end() && (*at)->ID <= item->ID) ++at;
    FItems.insert(at, std::move(item));
    Touch();
  }
  void UpdateByID(int id, const T& source) {
    if (T* item = GetItemByID(id)) {
      item->Assign(source);
      Touch();
    }
  }
  void DeleteByID(int id) {
    for (auto at = FItems.begin(); at != FItems.end(); ++at) {
      if ((*at)->ID == id) {
        FItems.erase(at);
        Touch();
        return;
      }
    }
  }
  // Renumbers the items 0, 1, 2 ... in list order.
  void Adjust() {
    for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->ID = static_cast<int>(i);
    Touch();
  }
  // "3-Name,7-Other" for the numbers of a comma-separated list whose items exist. Only reads.
  std::string GetNames(std::string_view ids) const;

 private:
  void Touch() {
    if (FManager != nullptr) FManager->Modifyed = true;
  }
  TBaseManager* FManager;
  std::vector<std::unique_ptr<T>> FItems;
};

// The numbers of a comma-separated list; pieces that are not numbers are left out.
std::vector<int> ParseIDList(std::string_view ids);

template <class T>
std::string TBaseObjs<T>::GetNames(std::string_view ids) const {
  std::string names;
  for (int id : ParseIDList(ids)) {
    const T* item = GetItemByID(id);
    if (item == nullptr) continue;
    if (!names.empty()) names += ",";
    names += std::to_string(id) + "-" + item->Name;
  }
  return names;
}

}  // namespace kvz
