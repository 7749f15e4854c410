#pragma once

// Which page the content box shows for a tree item. A page family registers its page with one entry in
// StandardPages(); a kind without an entry shows no page.

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

#include "app/BaseContentFrameUnit.h"
#include "views/project/ProjectViewFrame.h"

namespace kvz::ui {

// What the selected tree item shows.
struct TPageSubject {
  TTreeItemType ItemType = titNone;
  TRefObj RefObj;
  // The IP node the item belongs to: the item's own node, the node of a group, the node of a device's
  // group; none above the IP nodes.
  TIPNode* IPNode = nullptr;
};

// Makes the page of a subject; it may make none (the Unassigned building item has no page).
using TPageFactory = std::function<std::unique_ptr<TBaseContentFrame>(const TPageSubject&)>;

class TPageTable {
 public:
  using TEntry = std::pair<const TTreeItemType, TPageFactory>;
  TPageTable(std::initializer_list<TEntry> entries) : FFactories(entries) {}

  // The page of the subject's kind, or none when the kind has no entry.
  std::unique_ptr<TBaseContentFrame> CreatePage(const TPageSubject& subject) const;

 private:
  std::map<TTreeItemType, TPageFactory> FFactories;
};

// The factory of a page that needs nothing from the subject before the frame hands it the object.
template <typename TPage>
std::unique_ptr<TBaseContentFrame> NewPage(const TPageSubject&) {
  return std::make_unique<TPage>();
}

// The pages of the program.
const TPageTable& StandardPages();

}  // namespace kvz::ui
