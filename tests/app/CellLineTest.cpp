#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <utility>

#include "CellLine.h"

namespace {

// `draw` on a white image of `size` with a black pen in `font`.
QImage Painted(QSize size, const QFont& font, Qt::LayoutDirection direction,
               const std::function<void(QPainter&)>& draw) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.setLayoutDirection(direction);
  draw(painter);
  return image;
}

// A shaped line must leave the very pixels drawText leaves, for texts of
// other scripts and fonts, odd heights, and rectangles too narrow or too low
// for the text, where drawText clips.
TEST(CellLineTest, DrawsAsDrawTextDrawsOneLine) {
  const QString texts[] = {
      QStringLiteral("loadhost"),
      QString::fromUtf8("Ärger über Öfen, ß & µ"),
      QStringLiteral("trailing spaces   "),
      QString::fromUtf8("e\u0301 fi ffl AV To"),
      QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD 12 abc"),
      QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627"),
      QString::fromUtf8("\u65E5\u672C\u8A9E \u30C6\u30B9\u30C8"),
      QString::fromUtf8("mixed \u65E5\u672C abc"),
  };
  const QRect areas[] = {QRect(3, 0, 300, 20), QRect(5, 2, 40, 17), QRect(0, 1, 300, 6),
                         QRect(2, 3, 300, 31)};
  QFont large = QApplication::font();
  large.setPointSize(17);
  // A widget's painter has the widget's direction; an image's has none.
  for (const auto& [font, direction] : {std::pair(QApplication::font(), Qt::LeftToRight),
                                        std::pair(QApplication::font(), Qt::LayoutDirectionAuto),
                                        std::pair(large, Qt::LeftToRight)}) {
    for (const QString& text : texts) {
      for (const QRect& area : areas) {
        const QSize size(320, 40);
        const QImage expected = Painted(size, font, direction, [&](QPainter& painter) {
          painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        });
        std::unique_ptr<TCellLine> line;
        const auto drawLine = [&](QPainter& painter) {
          ASSERT_FALSE(TCellLine::NeedsDrawText(text, painter.font(), painter.layoutDirection()));
          if (!line)
            line = std::make_unique<TCellLine>(text, painter.font(), painter.layoutDirection());
          line->Draw(&painter, area);
        };
        // Drawn again, as a remembered line is, it stays the same.
        for (int time = 0; time < 2; ++time) {
          EXPECT_EQ(Painted(size, font, direction, drawLine), expected)
              << text.toStdString() << " in " << area.width() << "x" << area.height() << ", "
              << font.pointSize() << " pt, direction " << direction;
        }
      }
    }
  }
}

TEST(CellLineTest, LeavesToDrawTextWhatItLaysOutOtherwise) {
  const QFont plain = QApplication::font();
  QFont underlined = plain;
  underlined.setUnderline(true);
  EXPECT_FALSE(TCellLine::NeedsDrawText(QStringLiteral("a"), plain, Qt::LeftToRight));
  EXPECT_TRUE(TCellLine::NeedsDrawText(QStringLiteral("a"), plain, Qt::RightToLeft));
  EXPECT_TRUE(TCellLine::NeedsDrawText(QStringLiteral("a"), underlined, Qt::LeftToRight));
  // U+009C separates the length variants of a drawText text.
  EXPECT_TRUE(TCellLine::NeedsDrawText(QString::fromUtf16(u"a\u009Cb"), plain, Qt::LeftToRight));
  EXPECT_TRUE(TCellLine::NeedsDrawText(QStringLiteral("a\tb"), plain, Qt::LeftToRight));
}

}  // namespace
