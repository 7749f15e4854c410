/*
 * The single manager is backed by a vector of class-name and page-name pairs that is searched
 * linearly; the two free functions translate between it and a QTabWidget through the tab pages'
 * object names.
 */
#include "views/PagePos.h"

#include <QTabWidget>

#include <algorithm>

namespace kvz::ui {

std::string TPagePosManager::GetLastPos(const std::string& formClass) const {
  auto item = std::find_if(FItems.begin(), FItems.end(),
                           [&](const TPagePosItem& i) { return i.FFormClass == formClass; });
  return item == FItems.end() ? std::string() : item->FPageName;
}

// Keeps one entry per class: a known class has its page name overwritten, and an unknown one is
// appended.
void TPagePosManager::SaveLastPos(const std::string& formClass, const std::string& pageName) {
  auto item = std::find_if(FItems.begin(), FItems.end(),
                           [&](const TPagePosItem& i) { return i.FFormClass == formClass; });
  if (item != FItems.end())
    item->FPageName = pageName;
  else
    FItems.push_back({formClass, pageName});
}

TPagePosManager& PagePosManager() {
  static TPagePosManager manager;
  return manager;
}

void RestoreLastPage(const std::string& formClass, QTabWidget& tabs) {
  const QString pageName = QString::fromStdString(PagePosManager().GetLastPos(formClass));
  // An empty remembered name returns here, so a tab page without an object name is never picked.
  if (pageName.isEmpty()) return;
  for (int i = 0; i < tabs.count(); ++i) {
    if (tabs.widget(i)->objectName() == pageName) {
      tabs.setCurrentIndex(i);
      return;
    }
  }
}

void SaveLastPage(const std::string& formClass, const QTabWidget& tabs) {
  // A tab widget with no pages has no current widget, and then nothing is saved.
  if (const QWidget* page = tabs.currentWidget())
    PagePosManager().SaveLastPos(formClass, page->objectName().toStdString());
}

}  // namespace kvz::ui
