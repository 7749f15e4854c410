#include "views/ipnode/IPNodeWindows.h"

namespace kvz::ui {

TDiscoveryWindowOpener& DiscoveryWindowOpener() {
  static TDiscoveryWindowOpener opener;
  return opener;
}

TBatchIPWindowOpener& BatchIPWindowOpener() {
  static TBatchIPWindowOpener opener;
  return opener;
}

}  // namespace kvz::ui
