#pragma once

#include <QRect>
#include <QString>
#include <QTextLayout>

class QFont;
class QPainter;

// One line of a cell's text, shaped once and drawn as often as the cell is
// painted. Drawn as QPainter::drawText draws a single left-aligned,
// vertically centred line into a rectangle, pixel for pixel, without
// shaping the text again: shaping is most of what drawing a cell costs, and
// the same cells are painted many times a second under a flood.
class TCellLine {
 public:
  // `text` as one line in `font` (the painter's font as the cell sets it),
  // in the painter's layout direction.
  TCellLine(const QString& text, const QFont& font, Qt::LayoutDirection direction);
  TCellLine(const TCellLine&) = delete;
  TCellLine& operator=(const TCellLine&) = delete;

  // True where drawText lays the text out other than as one plain line
  // (length variants, decorated fonts, right to left), so that only drawText
  // draws it as drawText does.
  static bool NeedsDrawText(const QString& text, const QFont& font, Qt::LayoutDirection direction);

  // Left-aligned and vertically centred in `area`, clipped to it where wider
  // or higher, with the painter's pen.
  void Draw(QPainter* painter, const QRect& area) const;

 private:
  QTextLayout layout_;
  qreal width_ = 0;
  qreal height_ = 0;
};
