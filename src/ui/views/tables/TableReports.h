#pragma once

// How a hosting page passes on a row the user changed on a room-table or name-list page: the tree hears of
// the guard unit or the device, which marks the project modified.

#include <string>

#include "project/ProjectData.h"

namespace kvz::ui {

class TProjectViewFrame;

void ReportTableRow(TProjectViewFrame& frame, const TProject& project, const std::string& ID,
                    const std::string& kind, const std::string& ipNodeID);

}  // namespace kvz::ui
