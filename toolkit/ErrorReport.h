#pragma once

#include <QString>
#include <concepts>
#include <exception>
#include <functional>
#include <utility>

// The general error report: a failure that leaves an event handler on the main
// thread is shown in a modal box titled with the application's title
// (QGuiApplication::applicationDisplayName(), which falls back to
// applicationName()), with an error icon and the single button "OK".

// The text shown for `message`: a full stop is appended when the message is not
// empty and its last character has a code above 46 ("."), so a message ending in
// ".", "!", ")" or a space stays as it is, one ending in a letter or digit gets ".".
QString ErrorReportText(const QString& message);

// The message of a failure: of a platform Exception its byte string
// (Message(), read with TextFromBytes); of any other std::exception, what().
QString FailureMessage(const std::exception& e);

// Shows the report and returns when it is closed. Main thread only.
void ShowErrorReport(const std::exception& e);
void ShowErrorReport(const QString& message);

// Shows the report for the exception being handled; call only inside a catch
// block. An exception that is no std::exception is reported as "Unbekannter Fehler".
void ReportCurrentException();

// Wraps a handler so that an exception leaving it is reported right there, before
// it can unwind through Qt's frames. Connect every handler of a widget or action
// this way: Qt's widget code is built without exception support, so an exception
// that passes through it skips Qt's clean-up there (GuardedApplication still
// reports it, but Qt may leak or keep stale state). The wrapper takes as many of
// the signal's arguments as the handler accepts:
//   connect(button, &QPushButton::clicked, this, Guarded([this] { B_ApplyClick(this); }));
template <typename Handler>
auto Guarded(Handler handler) {
  return [handler = std::move(handler)]<typename... Args>(
      Args && ... args) mutable requires std::invocable<Handler&, Args...> {
    try {
      std::invoke(handler, std::forward<Args>(args)...);
    } catch (...) {
      ReportCurrentException();
    }
  };
}
