#pragma once

// The Sychronize column that the download and upgrade windows share: its states and their choices.

#include <cstdint>
#include <vector>

#include "grid/DataSetModel.h"

namespace kvz::ui {

enum TSyncState : int32_t { ssUnchecked = 0, ssSynchronized = 1, ssUnsynchronized = 2, ssDownloading = 3 };

// Each state with its text in the current language and its icon.
std::vector<TGridChoice> SyncStateChoices();

}  // namespace kvz::ui
