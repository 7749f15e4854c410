#pragma once

// The shape the three XML catalogues share: a file whose Root holds one element per entry, whatever
// the element is called, loaded whole or not at all.

#include <filesystem>
#include <string>
#include <vector>

#include "LibraryXml.h"

namespace kvz {

// `T` has an `ID` and a static `FromNode(element)` that reads one entry.
template <class T>
class TCatalogue {
 public:
  // Replaces the entries with those of the file. A missing or malformed file raises ELibraryError, a
  // non-numeric number EConvertError naming the file; the catalogue is then unchanged.
  void LoadFromFile(const std::filesystem::path& fileName) {
    pugi::xml_document doc;
    library::LoadXmlFileOrThrow(fileName, doc);
    pugi::xml_node root = library::RequireRoot(doc, fileName);
    std::vector<T> items;
    library::NamingFile(fileName, [&] {
      for (pugi::xml_node child : root.children()) {
        if (child.type() == pugi::node_element) items.push_back(T::FromNode(child));
      }
    });
    FItems = std::move(items);
  }

  int Count() const { return static_cast<int>(FItems.size()); }
  // The entry at `index`, or nullptr out of range.
  const T* GetItems(int index) const {
    return index >= 0 && index < Count() ? &FItems[static_cast<size_t>(index)] : nullptr;
  }
  // The first entry with that number, or nullptr.
  const T* GetByID(int id) const {
    for (const T& item : FItems)
      if (item.ID == id) return &item;
    return nullptr;
  }
  void Clear() { FItems.clear(); }

 private:
  std::vector<T> FItems;
};

}  // namespace kvz
