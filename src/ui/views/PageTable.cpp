#include "views/PageTable.h"

#include "views/building/BuildingContentFrame.h"
#include "views/device/DeviceGroupContentFrame.h"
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

// A group page edits its IP node's list of one device kind.
template <typename TPage>
std::unique_ptr<TBaseContentFrame> NewGroupPage(const TPageSubject& subject) {
  return std::make_unique<TPage>(subject.IPNode);
}

}  // namespace

const TPageTable& StandardPages() {
  static const TPageTable pages{
      {titProject, NewPage<TProjectContentFrame>},      {titBuilding, NewBuildingPage},
      {titCSGroup, NewGroupPage<TCSGroupContentFrame>}, {titDSGroup, NewGroupPage<TDSGroupContentFrame>},
      {titIMGroup, NewGroupPage<TIMGroupContentFrame>},
  };
  return pages;
}

}  // namespace kvz::ui
