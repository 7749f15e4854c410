/*
 * Pairs each TSyncState with its text in the current language and an icon: gray unchecked, green
 * synchronized, red unsynchronized, orange downloading.
 */
#include "forms/download/SyncState.h"

#include "app/UiText.h"
#include "grid/ProgressDelegate.h"

namespace kvz::ui {

std::vector<TGridChoice> SyncStateChoices() {
  return {{int32_t{ssUnchecked}, Tx("DM_LABEL_Unchecked"), StateIcon(Qt::gray)},
          {int32_t{ssSynchronized}, Tx("DM_LABEL_Synchronized"), StateIcon(Qt::green)},
          {int32_t{ssUnsynchronized}, Tx("DM_LABEL_Unsynchronized"), StateIcon(Qt::red)},
          {int32_t{ssDownloading}, Tx("DM_LABEL_Downloading"), StateIcon(QColor(255, 165, 0))}};
}

}  // namespace kvz::ui
