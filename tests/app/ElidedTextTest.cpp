#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include "ElidedText.h"

namespace {

QString Repeated(const QString& piece, int times) {
  QString text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Cutting only the start of a long text must give what cutting the whole
// gives, whatever follows the start: other scripts, marks that combine with
// the start's last letter, format characters that a cut keeps, a start
// without letters, glyphs so narrow that the start fits, and widths from none
// to wider than the text.
TEST(ElidedTextTest, CutsAsTheWholeTextIsCut) {
  const QString message = QStringLiteral("sshd[4711]: Failed password for root from 192.0.2.7 ");
  const QString texts[] = {
      Repeated(message, 20),
      Repeated(QString::fromUtf8("Ärger über Öfen fi ffl AV To "), 30),
      message + Repeated(QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD "), 100),
      message + Repeated(QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627 "), 100),
      Repeated(QString::fromUtf8("e\u0301a\u0308 "), 200),
      Repeated(QStringLiteral("x"), 47) + QString::fromUtf8("\u0301") + Repeated(message, 10),
      Repeated(message, 3) + QString::fromUtf8("\u200B\u200E\u2066") + Repeated(message, 10),
      Repeated(QStringLiteral("1.2.3 "), 200),
      Repeated(QStringLiteral("il.i "), 300),
      Repeated(QStringLiteral("W"), 1000),
      QString::fromUtf8("\u65E5\u672C\u8A9E ") + Repeated(message, 10),
  };
  const QFontMetrics metrics(QApplication::font());
  for (const QString& text : texts) {
    for (const int width : {0, 5, 40, 150, 600, 1400, 100000}) {
      for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideLeft, Qt::ElideMiddle}) {
        EXPECT_EQ(ElidedText(metrics, text, mode, width), metrics.elidedText(text, mode, width))
            << text.left(40).toStdString() << " at " << width << ", mode " << mode;
      }
    }
  }
}

}  // namespace
