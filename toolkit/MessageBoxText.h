#pragma once

#include <QString>

class QMessageBox;

// Our texts separate lines with a lone carriage return. Qt's label shows that as
// a blank, so the box shows a line feed in its place; the exact text stays
// readable through MessageBoxText (screen readers and tests read that one).
// The text is shown as plain text, whatever it looks like.
void SetMessageBoxText(QMessageBox& box, const QString& text);
QString MessageBoxText(const QMessageBox& box);
