/*
 * Keeps two versions of a box's text: the exact one in a dynamic property, and a display copy with
 * changed line ends.
 */
#include "MessageBoxText.h"

#include <QMessageBox>

namespace {

constexpr char kExactTextProperty[] = "exactText";

QString WithLoneCarriageReturnsAsLineFeeds(QString text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    // "a\rb\r\nc" becomes "a\nb\r\nc"; a CR LF pair stays, or it would turn into two breaks.
    const bool followedByLineFeed = i + 1 < text.size() && text[i + 1] == u'\n';
    if (text[i] == u'\r' && !followedByLineFeed) text[i] = u'\n';
  }
  return text;
}

}  // namespace

void SetMessageBoxText(QMessageBox& box, const QString& text) {
  box.setProperty(kExactTextProperty, text);
  // Never markup: a text may hold a sender's or a file's name.
  box.setTextFormat(Qt::PlainText);
  box.setText(WithLoneCarriageReturnsAsLineFeeds(text));
  box.setAccessibleDescription(text);
}

QString MessageBoxText(const QMessageBox& box) {
  const QVariant exact = box.property(kExactTextProperty);
  // A box not filled through SetMessageBoxText lacks the property.
  return exact.isValid() ? exact.toString() : box.text();
}
