#pragma once

#include <QString>

// A sender's text as the clipboard takes it, by the rules of the saved files:
// a pasted text must add no line or column and send a terminal no control
// sequence (a bracketed paste ended by "ESC[201~" would run what follows).
// Its control characters are written as "\x" and two upper-case hex digits
// of their UTF-8 bytes and a backslash as "\\", as the fixed-width file
// writes them (AppendVisibleText). Thread-safe.
QString ClipboardText(const QString& text);

// The same for a text that starts a cell or a line of what is copied: a text
// that a spreadsheet would run as a formula gets a leading "'", as a CSV
// field does.
QString ClipboardCell(const QString& text);
