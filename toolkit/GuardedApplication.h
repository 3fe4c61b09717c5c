#pragma once

#include <QApplication>

// The application object of the program: an exception that leaves an event
// handler (a slot, a timer, a widget's event function) on the main thread is
// caught where the event is delivered and shown in the general error report
// (ErrorReport.h); the event that failed is abandoned and the event loop goes on.
// An exception on another thread that runs Qt events is reported on the main
// thread in the same way. This is the safety net: an exception that has unwound
// through Qt's widget code has skipped Qt's clean-up there, so handlers of widgets
// and actions are connected through Guarded() (ErrorReport.h) as well.
class GuardedApplication : public QApplication {
  Q_OBJECT

 public:
  GuardedApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};
