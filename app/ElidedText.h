#pragma once

#include <QFontMetrics>
#include <QString>

// QFontMetrics::elidedText(text, mode, width), the same text, but for a long
// text of plain Latin letters cut right only its start is measured: the part
// that could show in `width` and some more. A message of 1,000 bytes in a
// cell 150 pixels wide would otherwise be shaped whole at every repaint that
// shows it new, to keep its first twenty letters.
QString ElidedText(const QFontMetrics& metrics, const QString& text, Qt::TextElideMode mode,
                   int width);
