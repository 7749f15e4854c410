#pragma once

// The two windows the IP node page opens: the discovery window and the batch IP window. The page reaches
// them through these openers, which show the real windows; tests replace them to drive the page alone.

#include <functional>
#include <optional>

#include "forms/discovery/BatchIPAssignment.h"
#include "forms/discovery/IPNodeDiscoveryForm.h"
#include "project/ProjectData.h"

namespace kvz::ui {

// Shows the discovery window modally over the project; the nodes it adds or updates are reported.
using TDiscoveryWindowOpener = std::function<void(TProject&, const TDiscoveryReports&)>;
// Shows the batch IP window modally; the assignment when it was closed with OK, nothing on Cancel.
using TBatchIPWindowOpener = std::function<std::optional<TBatchIPAssignment>(TProject&)>;

TDiscoveryWindowOpener& DiscoveryWindowOpener();
TBatchIPWindowOpener& BatchIPWindowOpener();

}  // namespace kvz::ui
