/*
 * Receives reports from the search thread and replays each one as a call on the receiver's thread
 * through QueueOnObject. Listen must be called before a search for reports to arrive, and the
 * destructor unregisters the listener.
 */
#include "forms/discovery/QueuedSearchListener.h"

#include "app/QueuedCall.h"

namespace kvz::ui {

using discovery::TNetIPNode;

TQueuedSearchListener::TQueuedSearchListener(QObject* receiver, THandlers handlers)
    : FReceiver(receiver), FHandlers(std::move(handlers)) {}

TQueuedSearchListener::~TQueuedSearchListener() {
  // Waits for a report being delivered; none comes after.
  if (discovery::TIPNodeSearchThread* search = discovery::NodeSearchThread()) search->ClearListener(this);
}

void TQueuedSearchListener::Listen() {
  // Without a search thread, nothing is registered and no reports come.
  if (discovery::TIPNodeSearchThread* search = discovery::NodeSearchThread()) search->SetListener(this);
}

void TQueuedSearchListener::Queue(std::function<void()> call) {
  QueueOnObject(FReceiver, std::move(call));
}

void TQueuedSearchListener::OnIPNodeFind(TNetIPNode node) {
  // The lambda holds its own copy of the handler and takes the node by move, so the queued call
  // does not read FHandlers later.
  if (FHandlers.OnFind) Queue([handler = FHandlers.OnFind, node = std::move(node)] { handler(node); });
}

void TQueuedSearchListener::OnIPNodeSetup(TNetIPNode node) {
  if (FHandlers.OnSetup) Queue([handler = FHandlers.OnSetup, node = std::move(node)] { handler(node); });
}

void TQueuedSearchListener::OnIPNodeSetID(TNetIPNode node, uint8_t result) {
  if (FHandlers.OnSetID)
    Queue([handler = FHandlers.OnSetID, node = std::move(node), result] { handler(node, result); });
}

}  // namespace kvz::ui
