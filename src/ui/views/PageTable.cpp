#include "views/PageTable.h"

#include "views/project/ProjectContentFrame.h"

namespace kvz::ui {

std::unique_ptr<TBaseContentFrame> TPageTable::CreatePage(const TPageSubject& subject) const {
  const auto entry = FFactories.find(subject.ItemType);
  if (entry == FFactories.end()) return nullptr;
  return entry->second(subject);
}

const TPageTable& StandardPages() {
  static const TPageTable pages{
      {titProject, NewPage<TProjectContentFrame>},
  };
  return pages;
}

}  // namespace kvz::ui
