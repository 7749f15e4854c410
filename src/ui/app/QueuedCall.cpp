#include "app/QueuedCall.h"

#include <QMetaObject>
#include <QObject>

namespace kvz::ui {

void QueueOnObject(QObject* receiver, std::function<void()> call) {
  // The call travels as an event posted to the receiver, and Qt discards the posted events of an object
  // that is destroyed: a late report reaches nobody.
  QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
}

}  // namespace kvz::ui
