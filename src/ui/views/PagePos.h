#pragma once

// Remembers, per page class, which tab page was active when a page of that class was last closed, so the
// next page of the class opens on the same tab. Held for the run only; nothing is written to disk.

#include <string>
#include <vector>

class QTabWidget;

namespace kvz::ui {

struct TPagePosItem {
  std::string FFormClass;  // class name of a page with a tab control
  std::string FPageName;   // component name of its active tab page
};

class TPagePosManager {
 public:
  // The page name last saved for the class (case-sensitive), or empty text.
  std::string GetLastPos(const std::string& formClass) const;
  void SaveLastPos(const std::string& formClass, const std::string& pageName);

 private:
  std::vector<TPagePosItem> FItems;
};

// The one memory of the run.
TPagePosManager& PagePosManager();

// What a page with tabs does after its layout is built: activate the remembered tab page, found by its
// object name; the default page stays when nothing was remembered or no page has that name.
void RestoreLastPage(const std::string& formClass, QTabWidget& tabs);
// What it does when it is destroyed: remember the active tab page's object name.
void SaveLastPage(const std::string& formClass, const QTabWidget& tabs);

}  // namespace kvz::ui
