/*
 * Shapes a text once, in the constructor, and afterwards only places the finished line. The width
 * and height measured there tell Draw where the line starts and whether it must be clipped.
 * NeedsDrawText is the question to ask beforehand, as the constructor does not check for such
 * texts itself.
 */
#include "CellLine.h"

#include <QFont>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>

namespace {

// The width drawText gives a line that does not wrap.
constexpr qreal kUnwrappedWidth = 0x01000000;

}  // namespace

TCellLine::TCellLine(const QString& text, const QFont& font, Qt::LayoutDirection direction)
    : layout_(text, font) {
  QTextOption option;
  option.setTextDirection(direction);
  option.setAlignment(Qt::AlignLeft);
  layout_.setTextOption(option);
  layout_.setCacheEnabled(true);
  // With no line made, both sizes stay 0 and Draw returns at once.
  if (text.isEmpty()) return;
  layout_.beginLayout();
  QTextLine line = layout_.createLine();
  line.setLineWidth(kUnwrappedWidth);
  line.setPosition(QPointF(0, 0));
  // The line's own height, leading excluded, as drawText centres it.
  height_ = line.ascent() + line.descent();
  width_ = line.naturalTextWidth();
  layout_.endLayout();
}

bool TCellLine::NeedsDrawText(const QString& text, const QFont& font,
                              Qt::LayoutDirection direction) {
  return direction == Qt::RightToLeft || font.underline() || font.overline() || font.strikeOut() ||
         text.contains(QChar(0x9C)) || text.contains(QChar(u'\n')) || text.contains(QChar(u'\r')) ||
         text.contains(QChar(u'\t'));
}

void TCellLine::Draw(QPainter* painter, const QRect& area) const {
  if (layout_.lineCount() == 0) return;
  // A line higher than the area starts above it: 14 high in 10 gives an offset of -2. Its bounds
  // then leave the area, which turns clipping on.
  const qreal top = area.y() + (area.height() - height_) / 2;
  const QRectF bounds(area.x(), top, width_, height_);
  const bool clip = !QRectF(area).contains(bounds);
  if (clip) {
    painter->save();
    painter->setClipRect(area, Qt::IntersectClip);
  }
  layout_.lineAt(0).draw(painter, QPointF(area.x(), top));
  if (clip) painter->restore();
}
