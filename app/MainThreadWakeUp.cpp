/*
 * Ties the main thread's work queue to Qt's event loop.
 */
#include "MainThreadWakeUp.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "MainThreadQueue.h"

TMainThreadWakeUp::TMainThreadWakeUp() {
  MainThreadQueue::Instance().SetWakeUp([] {
    // Queued even from the main thread, so work never runs inside the waking call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { MainThreadQueue::Instance().ServePending(); },
        Qt::QueuedConnection);
  });
}

TMainThreadWakeUp::~TMainThreadWakeUp() { MainThreadQueue::Instance().SetWakeUp({}); }
