#include "ServeEvents.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QTimer poke;  // wakes the wait now and then to test `done`
  poke.start(10);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}
