/*
 * Builds modal boxes with fixed German texts and blocks until they are closed. The error and
 * information boxes share one helper, while the confirmation adds two buttons and turns the
 * clicked one into a bool.
 */
#include "MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

#include "MessageBoxText.h"

namespace {

// Own buttons with fixed texts: the standard buttons would follow the installed
// translations.
void ShowSingleButtonBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                         const QString& text) {
  QMessageBox box(icon, title, QString(), QMessageBox::NoButton, parent);
  SetMessageBoxText(box, text);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace

void ShowErrorBox(QWidget* parent, const QString& text) {
  ShowSingleButtonBox(parent, QMessageBox::Critical, QStringLiteral("Fehler"), text);
}

void ShowInformationBox(QWidget* parent, const QString& text) {
  ShowSingleButtonBox(parent, QMessageBox::Information, QStringLiteral("Information"), text);
}

bool AskConfirmation(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigung"), QString(),
                  QMessageBox::NoButton, parent);
  SetMessageBoxText(box, text);
  // The ampersands make J and N the buttons' mnemonic keys.
  QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
  box.setDefaultButton(yes);
  // Escape or closing the box counts as a click on this button, so the comparison below yields
  // false.
  box.setEscapeButton(no);
  box.exec();
  // Compare the button, not the result of exec(), which is an opaque value for custom buttons.
  return box.clickedButton() == yes;
}
