#include "PlainToolTip.h"

#include <QTextDocument>

QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  // In white-space:pre a line feed starts a new paragraph, as in plain text.
  return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
         QStringLiteral("</p>");
}
