/*
 * Asks the font database on each call which family to take, then sets the height on either.
 */
#include "FormFont.h"

#include <QFontDatabase>

QFont FormFont(int pixelSize) {
  const QString designed = QStringLiteral("MS Sans Serif");
  QFont font = QFontDatabase::hasFamily(designed)
                   ? QFont(designed)
                   : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(pixelSize);
  return font;
}
