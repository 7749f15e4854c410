#include "views/PageTable.h"

#include "views/building/BuildingContentFrame.h"
#include "views/project/ProjectContentFrame.h"

namespace kvz::ui {

std::unique_ptr<TBaseContentFrame> TPageTable::CreatePage(const TPageSubject& subject) const {
  const auto entry = FFactories.find(subject.ItemType);
  if (entry == FFactories.end()) return nullptr;
  return entry->second(subject);
}

namespace {

// The Unassigned item is a building item without a building: it shows nothing.
std::unique_ptr<TBaseContentFrame> NewBuildingPage(const TPageSubject& subject) {
  if (!std::holds_alternative<TBuilding*>(subject.RefObj)) return nullptr;
  return std::make_unique<TBuildingContentFrame>();
}

}  // namespace

const TPageTable& StandardPages() {
  static const TPageTable pages{
      {titProject, NewPage<TProjectContentFrame>},
      {titBuilding, NewBuildingPage},
  };
  return pages;
}

}  // namespace kvz::ui
