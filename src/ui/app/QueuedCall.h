#pragma once

// Hands a call from a core thread (the discovery search thread, a worker) to the GUI thread. Windows are
// touched on the GUI thread only, so a core listener forwards each report through QueueOnObject:
//
//   void OnIPNodeFind(discovery::TNetIPNode node) override {
//     QueueOnObject(FForm, [form = FForm, node] { form->AddFoundNode(node); });
//   }
//
// The caller must stop calling before `receiver` is destroyed (a listener ends its registration in the
// window's destructor; ClearListener waits for a delivery under way). Calls still queued when the receiver
// goes are dropped, never run on a dead window.

#include <functional>

class QObject;

namespace kvz::ui {

// Runs `call` on the thread of `receiver` when its event loop next gets there; callable from any thread.
void QueueOnObject(QObject* receiver, std::function<void()> call);

}  // namespace kvz::ui
