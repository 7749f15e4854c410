#pragma once

// The search thread reports on its own thread; windows are touched on the GUI thread only. This listener
// queues every report onto a receiving window, where its handler runs. Reports still queued when the
// window goes are dropped with it, and the registration ends with the listener, so no report ever
// reaches a destroyed window.

#include <cstdint>
#include <functional>

#include "discovery/IPNodeSearch.h"

class QObject;

namespace kvz::ui {

class TQueuedSearchListener : public discovery::TIPNodeSearchListener {
 public:
  struct THandlers {
    std::function<void(const discovery::TNetIPNode&)> OnFind;
    std::function<void(const discovery::TNetIPNode&)> OnSetup;
    std::function<void(const discovery::TNetIPNode&, uint8_t result)> OnSetID;
  };

  // The handlers run on the thread of `receiver`, which must outlive the listener.
  TQueuedSearchListener(QObject* receiver, THandlers handlers);
  ~TQueuedSearchListener() override;
  TQueuedSearchListener(const TQueuedSearchListener&) = delete;
  TQueuedSearchListener& operator=(const TQueuedSearchListener&) = delete;

  // Becomes the listener of the running search thread (the last one set receives everything).
  void Listen();

  void OnIPNodeFind(discovery::TNetIPNode node) override;
  void OnIPNodeSetup(discovery::TNetIPNode node) override;
  void OnIPNodeSetID(discovery::TNetIPNode node, uint8_t result) override;

 private:
  void Queue(std::function<void()> call);

  QObject* FReceiver;
  THandlers FHandlers;
};

}  // namespace kvz::ui
