#include "views/PageTable.h"

#include "views/building/BuildingContentFrame.h"
#include "views/device/DeviceGroupContentFrame.h"
#include "views/device/IPNodeContentFrame.h"
#include "views/device/StationContentFrame.h"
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

// A group page edits its IP node's list of one device kind; a station's page reaches the station through
// its IP node.
template <typename TPage>
std::unique_ptr<TBaseContentFrame> NewNodePartPage(const TPageSubject& subject) {
  return std::make_unique<TPage>(subject.IPNode);
}

}  // namespace

const TPageTable& StandardPages() {
  static const TPageTable pages{
      {titProject, NewPage<TProjectContentFrame>},
      {titBuilding, NewBuildingPage},
      {titIPNode_GL, NewPage<TIPNodeContent_GLFrame>},
      {titIPNode_CS, NewPage<TIPNodeContent_CSFrame>},
      {titIPNode_DS, NewPage<TIPNodeContent_DSFrame>},
      {titIPNode_IM, NewPage<TIPNodeContent_IMFrame>},
      {titIPNode_DSIM, NewPage<TIPNodeContent_DSIMFrame>},
      {titCSGroup, NewNodePartPage<TCSGroupContentFrame>},
      {titDSGroup, NewNodePartPage<TDSGroupContentFrame>},
      {titIMGroup, NewNodePartPage<TIMGroupContentFrame>},
      {titCS, NewNodePartPage<TCSContentFrame>},
      {titDS, NewNodePartPage<TDSContentFrame>},
      {titIM, NewNodePartPage<TIMContentFrame>},
  };
  return pages;
}

}  // namespace kvz::ui
