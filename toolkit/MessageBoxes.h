#pragma once

#include <QString>

class QWidget;

// The three kinds of modal message box of the program. Titles, icons and button
// texts are fixed ("Fehler", "Information", "Bestätigung"; "OK", "&Ja", "&Nein"),
// whatever translations are installed. Main thread only; each call runs a nested
// event loop until the box is closed, so events keep being dispatched meanwhile.
// `parent` may be null; the box is then application-modal.

// "Fehler", error icon, single button "OK".
void ShowErrorBox(QWidget* parent, const QString& text);

// "Information", information icon, single button "OK".
void ShowInformationBox(QWidget* parent, const QString& text);

// "Bestätigung", question icon, "&Ja" (the default button) and "&Nein".
// Returns true only when "&Ja" was chosen; Escape or closing the box answers "&Nein".
bool AskConfirmation(QWidget* parent, const QString& text);
