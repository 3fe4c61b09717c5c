/*
 * Turns failures into a modal error box. An exception passes from ReportCurrentException through
 * FailureMessage to the string overload of ShowErrorReport, which punctuates the message and
 * blocks until the box closes.
 */
#include "ErrorReport.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include "Exception.h"
#include "MessageBoxText.h"
#include "TextFromBytes.h"

QString ErrorReportText(const QString& message) {
  // The empty check comes first because back() needs at least one character.
  if (!message.isEmpty() && message.back().unicode() > u'.') return message + u'.';
  return message;
}

void ShowErrorReport(const QString& message) {
  // No parent: a parent destroyed while the box is open would take the box with it.
  QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), QString(),
                  QMessageBox::NoButton, nullptr);
  SetMessageBoxText(box, ErrorReportText(message));
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

QString FailureMessage(const std::exception& e) {
  // The pointer form of the cast yields null for other exception types, which then fall through to
  // what().
  if (const auto* failure = dynamic_cast<const Exception*>(&e)) {
    return TextFromBytes(failure->Message());
  }
  return TextFromBytes(e.what());
}

void ShowErrorReport(const std::exception& e) { ShowErrorReport(FailureMessage(e)); }

void ReportCurrentException() {
  try {
    // Rethrowing recovers the type of the exception in flight; with none in flight, this ends the
    // program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    ShowErrorReport(e);
  } catch (...) {
    ShowErrorReport(QStringLiteral("Unbekannter Fehler"));
  }
}
