#include "forms/discovery/QueuedSearchListener.h"

#include <QMetaObject>
#include <QObject>

namespace kvz::ui {

using discovery::TNetIPNode;

TQueuedSearchListener::TQueuedSearchListener(QObject* receiver, THandlers handlers)
    : FReceiver(receiver), FHandlers(std::move(handlers)) {}

TQueuedSearchListener::~TQueuedSearchListener() {
  // Waits for a report being delivered; none comes after.
  if (discovery::TIPNodeSearchThread* search = discovery::NodeSearchThread()) search->ClearListener(this);
}

void TQueuedSearchListener::Listen() {
  if (discovery::TIPNodeSearchThread* search = discovery::NodeSearchThread()) search->SetListener(this);
}

// A queued call bound to the receiver is discarded when the receiver is destroyed before it runs.
void TQueuedSearchListener::Queue(std::function<void()> call) {
  QMetaObject::invokeMethod(FReceiver, std::move(call), Qt::QueuedConnection);
}

void TQueuedSearchListener::OnIPNodeFind(TNetIPNode node) {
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
