#include "views/ipnode/IPNodeUpdateIP.h"

#include <utility>

#include "app/QueuedCall.h"
#include "common/MyUtilityUnit.h"
#include "net/LogUnit.h"

namespace kvz::ui {

namespace {

constexpr int kTickMs = 500;
constexpr uint32_t kAnswerTimeMs = 3000;
constexpr int kRetries = 2;

}  // namespace

TIPNodeUpdateIP::TIPNodeUpdateIP(discovery::TIPNodeSearchThread& search, TReportRow reportRow,
                                 QObject* parent)
    : QObject(parent), FSearch(search), FReportRow(std::move(reportRow)) {
  FTimer.setInterval(kTickMs);
  connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

TIPNodeUpdateIP::~TIPNodeUpdateIP() {
  // The search thread may have ended first (the program is closing).
  if (discovery::NodeSearchThread() == &FSearch) FSearch.ClearListener(this);
}

void TIPNodeUpdateIP::Start(std::vector<TTarget> targets) {
  FQueue.assign(std::make_move_iterator(targets.begin()), std::make_move_iterator(targets.end()));
  FSetupNode.reset();
  FSearch.SetListener(this);
  FTimer.start();
}

// Answers come on the search thread; the page's state is touched only on the GUI thread.
void TIPNodeUpdateIP::OnIPNodeFind(discovery::TNetIPNode node) {
  QueueOnObject(this, [this, node = std::move(node)] { Found(node); });
}

void TIPNodeUpdateIP::OnIPNodeSetup(discovery::TNetIPNode node) {
  QueueOnObject(this, [this, node = std::move(node)] { SetupAnswered(node); });
}

void TIPNodeUpdateIP::Tick() {
  if (!FSetupNode) return BeginNext();
  if (TickElapsed(FEndTick) > kAnswerTimeMs) Retry();
}

void TIPNodeUpdateIP::BeginNext() {
  if (FQueue.empty()) {
    FTimer.stop();
    emit Finished();
    return;
  }
  FSetupNode = std::move(FQueue.front());
  FQueue.pop_front();
  FUpdateStep = 0;
  FTryCount = 0;
  FEndTick = GetTick();
  // A device found by an earlier search would not be reported again: forget what was found.
  FSearch.ClearSearchResult();
  FSearch.SmallSearch(FSetupNode->Settings);
  FReportRow({FSetupNode->ID, rsUpdate, {}, {}});
}

// After the first 3000 ms the search is repeated on the next ticks; the fourth gives up.
void TIPNodeUpdateIP::Retry() {
  if (FTryCount > kRetries) return EndCurrent(rsOffline);
  FSearch.SmallSearch(FSetupNode->Settings);
  ++FTryCount;
}

void TIPNodeUpdateIP::Found(const discovery::TNetIPNode& found) {
  if (!FSetupNode || FUpdateStep != 0 || found.FNodeID != FSetupNode->Settings.FNodeID) return;
  discovery::TNetIPNode& request = FSetupNode->Settings;
  request.FOldIP = found.FIP;
  request.Fserialno = found.Fserialno;
  request.FDevType = found.FDevType;
  if (!found.FCanmodifyip) {
    FReportRow({FSetupNode->ID, rsOffline, found.Fmac, found.Fserialno});
    FSetupNode.reset();
    return;
  }
  FReportRow({FSetupNode->ID, rsUpdate, found.Fmac, found.Fserialno});
  FSearch.SetupNode(request);
  FUpdateStep = 1;
}

void TIPNodeUpdateIP::SetupAnswered(const discovery::TNetIPNode& answer) {
  net::WriteLog("setup return:" + answer.Fserialno + " " + std::to_string(answer.FNodeID));
  if (!FSetupNode || answer.Fserialno != FSetupNode->Settings.Fserialno ||
      answer.FNodeID != FSetupNode->Settings.FNodeID)
    return;
  EndCurrent(rsOnline);
}

void TIPNodeUpdateIP::EndCurrent(TIPNodeRowState state) {
  FReportRow({FSetupNode->ID, state, {}, {}});
  FSetupNode.reset();
}

}  // namespace kvz::ui
