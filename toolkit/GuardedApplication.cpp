/*
 * Wraps Qt's event delivery in a catch-all, so a failing handler ends its own event and not the
 * loop. The report is shown at once on the application's thread, or queued to it from another.
 */
#include "GuardedApplication.h"

#include <QThread>
#include <exception>

#include "ErrorReport.h"

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    if (QThread::currentThread() == thread()) {
      ReportCurrentException();
    } else {
      // Message boxes belong to the main thread: report it there, later.
      std::exception_ptr failure = std::current_exception();
      // The captured exception_ptr keeps the exception alive until the queued call runs.
      QMetaObject::invokeMethod(
          this,
          [failure] {
            try {
              std::rethrow_exception(failure);
            } catch (...) {
              ReportCurrentException();
            }
          },
          Qt::QueuedConnection);
    }
  }
  return false;
}
