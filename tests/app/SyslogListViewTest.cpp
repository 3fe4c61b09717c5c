#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "PackedBatch.h"
#include "SyslogFilterModel.h"
#include "SyslogListModel.h"
#include "SyslogListView.h"
#include "SyslogRowDelegate.h"
#include "TestRow.h"
#include "ToolTipAt.h"
#include "WaitFor.h"

namespace {

TSyslogRow Row(const std::string& caption, const std::string& message) {
  return TestRow({.Date = caption, .Peer = "192.0.2.7", .Message = message});
}

class SyslogListViewTest : public ::testing::Test {
 protected:
  SyslogListViewTest() {
    view.resize(900, 400);
    view.show();
  }
  ~SyslogListViewTest() override { QToolTip::hideText(); }

  void Append(const std::string& message, const std::string& caption = "3/5/24") {
    std::deque<TSyslogRow> rows{Row(caption, message)};
    messages.AppendBatch(Packed(rows), 100000);
  }

  // Lets the view lay out the rows it was told of.
  void LaidOut() {
    ASSERT_TRUE(WaitFor([&] { return view.indexAt(QPoint(5, 5)).isValid(); }));
  }

  // Rests the pointer on `row` and returns the tip shown (empty: none).
  QString TipAt(int row) {
    return ToolTipAt(view.viewport(), view.visualRect(model.index(row, 1)).center());
  }

  TSyslogListModel messages;
  // The rows as the window shows them: all of them while no filter is set.
  TSyslogFilterModel model{&messages};
  TSyslogListView view{&model};
};

// A cell of `rect` drawn on `device`, with the metrics of that device, as a
// widget's metrics follow the screen it is on.
QStyleOptionViewItem CellOption(const QRect& rect, QPaintDevice* device) {
  QStyleOptionViewItem option;
  option.rect = rect;
  option.font = QApplication::font();
  option.fontMetrics = QFontMetrics(option.font, device);
  option.state = QStyle::State_Enabled | QStyle::State_Active;
  return option;
}

}  // namespace

TEST_F(SyslogListViewTest, ReportStyleReadOnlySingleRowSelection) {
  const QHeaderView* columns = view.header();
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(columns->sectionSize(static_cast<int>(i)), view.ColumnWidths[i]) << i;
  }
  EXPECT_EQ(columns->sectionSize(6), view.viewport()->width() - 580);
  EXPECT_FALSE(columns->sectionsClickable());
  EXPECT_FALSE(view.isSortingEnabled());
  EXPECT_FALSE(view.rootIsDecorated());
  EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(view.selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
  view.resize(1000, 400);
  EXPECT_TRUE(WaitFor([&] { return columns->sectionSize(6) == view.viewport()->width() - 580; }));
}

TEST_F(SyslogListViewTest, NewRowsDoNotScrollTheView) {
  for (int i = 0; i < 200; ++i) Append(std::to_string(i));
  LaidOut();
  QScrollBar* bar = view.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 50);
  bar->setValue(50);
  Append("new");
  std::deque<TSyslogRow> more{Row("d", "newer")};
  messages.AppendBatch(Packed(more), 150);  // 52 rows leave the front and the rest move up
  LaidOut();
  EXPECT_EQ(bar->value(), 50);
  EXPECT_EQ(model.data(view.indexAt(QPoint(5, 5)).siblingAtColumn(6)).toString(),
            QStringLiteral("102"));
}

TEST_F(SyslogListViewTest, TipIsTheWholeMessageTextAndNoneWhenEmpty) {
  Append("first <b>line</b> & more");
  Append("");
  LaidOut();
  EXPECT_EQ(view.InfoTip(0), QStringLiteral("first <b>line</b> & more"));
  EXPECT_EQ(view.InfoTip(1), QString());
  EXPECT_EQ(view.InfoTip(7), QString());
  // Shown as text, never as markup.
  EXPECT_TRUE(TipAt(0).contains(QStringLiteral("first &lt;b&gt;line&lt;/b&gt; &amp; more")));
  EXPECT_EQ(TipAt(1), QString());
}

TEST_F(SyslogListViewTest, TipHandlerStartsFromTheCaption) {
  Append("message", "caption");
  LaidOut();
  QString seen;
  view.SetOnInfoTip([&](TSyslogListView* sender, int item, QString& tip) {
    EXPECT_EQ(sender, &view);
    EXPECT_EQ(item, 0);
    seen = tip;
    tip.clear();
  });
  EXPECT_EQ(view.InfoTip(0), QString());
  EXPECT_EQ(seen, QStringLiteral("caption"));
  EXPECT_EQ(TipAt(0), QString());
}

TEST_F(SyslogListViewTest, LongTipIsWrappedToTheViewWidth) {
  std::string words;
  for (int i = 0; i < 200; ++i) words += "word" + std::to_string(i) + " ";
  Append(words + std::string(300, 'x'));
  LaidOut();
  const QString tip = TipAt(0);
  ASSERT_FALSE(tip.isEmpty());
  EXPECT_GT(tip.count(QStringLiteral("<br>")), 3);
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QTipLabel") && widget->isVisible()) {
      EXPECT_LE(widget->width(), view.viewport()->width());
    }
  }
}

TEST(WrapToWidthTest, BreaksBetweenWordsAtLineBreaksAndInsideLongWords) {
  const QFont font;
  const QFontMetrics metrics(font);
  const int width = 200;
  QString text;
  for (int i = 0; i < 60; ++i) text += QStringLiteral("word%1 ").arg(i);
  text += QStringLiteral("\r\nnext\n") + QString(100, QChar(u'z'));
  const QStringList lines = WrapToWidth(text, font, width);
  ASSERT_GT(lines.size(), 4);
  for (const QString& line : lines)
    EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("next")));
  EXPECT_TRUE(lines.first().startsWith(QStringLiteral("word0 word1")));
  EXPECT_EQ(lines.join(QString()).count(QChar(u'z')), 100);
  EXPECT_EQ(WrapToWidth(QString(), font, width), QStringList{QString()});
}

TEST_F(SyslogListViewTest, ScreenReadersReadTheListAndItsCells) {
  Append("hello \xC3\xA4");
  LaidOut();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Meldungen"));
  QAccessibleTableInterface* table = list->tableInterface();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->columnCount(), 7);
  QAccessibleInterface* cell = table->cellAt(0, 6);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral(u"hello ä"));
}

TEST(SyslogRowDelegateTest, ShowsControlCharactersAsSpacesOnOneLine) {
  EXPECT_EQ(TSyslogRowDelegate::OneLine(QString::fromUtf16(u"a\tb\r\nc\0d\x7F\u00e4", 10)),
            QStringLiteral(u"a b  c d ä"));
  EXPECT_EQ(TSyslogRowDelegate::OneLine(QStringLiteral(u"a\u2028b\u2029c")),
            QStringLiteral("a b c"));
}

// The bounds of what was painted in `area` other than its background (the
// colour of its bottom-right pixel); empty when nothing was.
QRect InkBounds(const QImage& picture, const QRect& area) {
  const QRect inside = area.intersected(picture.rect());
  const QRgb background = picture.pixel(inside.bottomRight());
  QRect ink;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (picture.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

TEST_F(SyslogListViewTest, PaintsRowsWithAnyBytesOnOneLineEach) {
  Append(std::string("nul\0inside\r\nand \xFF\xFE invalid", 26));
  Append(std::string(5000, 'w'));
  LaidOut();
  const QImage picture = view.viewport()->grab().toImage();
  ASSERT_FALSE(picture.isNull());
  const int lineHeight = view.fontMetrics().height();

  const QRect first = InkBounds(picture, view.visualRect(model.index(0, 6)));
  const QRect second = InkBounds(picture, view.visualRect(model.index(1, 6)));
  ASSERT_FALSE(first.isEmpty());
  ASSERT_FALSE(second.isEmpty());
  // The text goes on past the zero byte and the line break, on one line.
  const int afterNul = view.fontMetrics().horizontalAdvance(QStringLiteral("nul inside"));
  EXPECT_GT(first.right(), view.visualRect(model.index(0, 6)).left() + afterNul);
  EXPECT_LE(first.height(), lineHeight);
  EXPECT_LE(second.height(), lineHeight);
  // Nothing is painted below the last row.
  const int lastRowBottom = view.visualRect(model.index(1, 6)).bottom();
  EXPECT_TRUE(
      InkBounds(picture, QRect(0, lastRowBottom + 1, picture.width(), picture.height())).isEmpty());
}

TEST_F(SyslogListViewTest, HomeAndEndGoToTheFirstAndLastRow) {
  for (int i = 0; i < 200; ++i) Append(std::to_string(i));
  LaidOut();
  view.setFocus();
  view.setCurrentIndex(model.index(100, 3));
  QTest::keyClick(&view, Qt::Key_End);
  EXPECT_EQ(view.currentIndex().row(), 199);
  EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(view.currentIndex())));
  QTest::keyClick(&view, Qt::Key_Home);
  EXPECT_EQ(view.currentIndex().row(), 0);
  EXPECT_EQ(view.verticalScrollBar()->value(), 0);
}

TEST_F(SyslogListViewTest, RowsLeavingWithoutArrivalsShortenTheView) {
  for (int i = 0; i < 200; ++i) Append(std::to_string(i));
  LaidOut();
  messages.TrimList(150);  // 50 rows leave the front, none arrive
  const QModelIndex last = model.index(149, 6);
  EXPECT_TRUE(WaitFor([&] {
    view.scrollToBottom();
    const QRect shown = view.visualRect(last);
    // The last row is the lowest one shown, with nothing below it.
    return view.viewport()->rect().contains(shown) &&
           !view.indexAt(QPoint(5, shown.bottom() + shown.height())).isValid() &&
           shown.bottom() + shown.height() > view.viewport()->height();
  }));
  EXPECT_EQ(model.data(last).toString(), QStringLiteral("199"));
}

TEST_F(SyslogListViewTest, CellsCutAfterAWidthOrFontChangeLikeAFreshView) {
  Append("message", "a caption much wider than its column");
  LaidOut();
  view.viewport()->grab();  // cells cut at the first width and font
  const auto firstCell = [](TSyslogListView& shown) {
    return shown.viewport()->grab(shown.visualRect(shown.model()->index(0, 0))).toImage();
  };
  QFont larger = view.font();
  larger.setPointSize(larger.pointSize() + 3);
  for (const bool fontToo : {false, true}) {
    SCOPED_TRACE(fontToo);
    view.header()->resizeSection(0, 70);
    if (fontToo) view.setFont(larger);
    TSyslogListView fresh(&model);
    fresh.resize(view.size());
    fresh.setFont(view.font());
    fresh.show();
    fresh.header()->resizeSection(0, 70);
    ASSERT_TRUE(WaitFor([&] { return fresh.indexAt(QPoint(5, 5)).isValid(); }));
    EXPECT_EQ(firstCell(view), firstCell(fresh));
  }
}

// C1 control characters (U+0080 to U+009F) show as C0 controls do, as
// spaces: U+009C would end what drawText shows of a text. Received as UTF-8,
// and as the Windows-1252 bytes that have no character.
TEST_F(SyslogListViewTest, ShowsTheWholeTextOfAMessageWithC1Controls) {
  const std::string c1s[] = {"\xC2\x9C", "\xC2\x85", "\xC2\x80", "\xC2\x9F", "\x8D"};
  for (const std::string& c1 : c1s) {
    // The same text with a C0 control in its place; the byte 0xFF makes it
    // Windows-1252 text as well where the C1 control is one byte.
    const std::string end = c1.size() == 1 ? " end \xFF" : " end";
    Append("left" + c1 + "right" + end);
    Append("left\x01right" + end);
  }
  LaidOut();
  const auto cell = [&](int row) {
    return view.viewport()->grab(view.visualRect(model.index(row, 6))).toImage();
  };
  // The tip is a document, which lays out a C1 control as it lays out a C0 one.
  const auto tipWidth = [&](int row) {
    QTextDocument tip;
    tip.setHtml(TipAt(row));
    return tip.idealWidth();
  };
  for (int row = 0; row < 10; row += 2) {
    EXPECT_TRUE(cell(row) == cell(row + 1)) << row;
    EXPECT_EQ(tipWidth(row), tipWidth(row + 1)) << row;
  }
  EXPECT_EQ(TSyslogRowDelegate::OneLine(QString::fromUtf16(u"a\u0080b\u009Cc\u009Fd\u00A0")),
            QString::fromUtf16(u"a b c d\u00A0"));
}

// A cell painted on a device of another logical DPI (the window moved to a
// screen of another DPI) is cut and drawn for that device, not as it was
// remembered from the first.
TEST(SyslogRowDelegateTest, CutsCellsAnewForADeviceOfAnotherDpi) {
  TSyslogListModel model;
  std::deque<TSyslogRow> rows{Row("a caption much wider than its column", "m")};
  model.AppendBatch(Packed(rows), 10);
  const auto paint = [&](TSyslogRowDelegate& delegate, int dpi) {
    QImage image(240, 60, QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, CellOption(QRect(0, 0, 150, 50), &image), model.index(0, 0));
    return image;
  };
  TSyslogRowDelegate moved;
  const QImage small = paint(moved, 96);
  TSyslogRowDelegate fresh;
  const QImage large = paint(fresh, 192);
  ASSERT_NE(small, large);
  EXPECT_TRUE(paint(moved, 192) == large);
  EXPECT_TRUE(paint(moved, 96) == small);
}

// At most 4,096 cut cells are remembered: the 4,097th new text starts over
// with itself alone.
TEST(SyslogRowDelegateTest, RemembersAtMost4096CutCells) {
  constexpr int kRemembered = 4096;
  TSyslogListModel model;
  std::vector<TSyslogRow> rows;
  for (int i = 0; i <= kRemembered; ++i) rows.push_back(Row("cell " + std::to_string(i), "m"));
  model.AppendBatch(Packed(rows), kRemembered + 1);
  QImage image(160, 20, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  const QStyleOptionViewItem option = CellOption(QRect(0, 0, 150, 20), &image);
  TSyslogRowDelegate delegate;
  const auto paint = [&](int row) { delegate.paint(&painter, option, model.index(row, 0)); };
  for (int row = 0; row < kRemembered; ++row) paint(row);
  ASSERT_EQ(delegate.RememberedCutCount(), kRemembered);
  paint(kRemembered);
  EXPECT_EQ(delegate.RememberedCutCount(), 1);
}

// A font change sets the height of every row at once: a signal per row
// would take seconds with a million rows.
TEST_F(SyslogListViewTest, AFontChangeResizesEveryRowWithoutASignalPerRow) {
  constexpr int kRows = 10000;
  std::vector<TSyslogRow> rows(kRows, Row("3/5/24", "message"));
  messages.AppendBatch(Packed(rows), kRows);
  LaidOut();
  const int before = view.rowHeight(0);
  QSignalSpy resized(view.verticalHeader(), &QHeaderView::sectionResized);
  QFont larger = view.font();
  larger.setPointSize(larger.pointSize() + 8);
  view.setFont(larger);
  const int height = view.rowHeight(0);
  EXPECT_GT(height, before);
  EXPECT_LE(resized.count(), 1);
  EXPECT_EQ(view.rowHeight(kRows - 1), height);
  EXPECT_EQ(view.verticalHeader()->length(), kRows * height);
  // Laid out anew: the last row can be scrolled to, one row height below the one before.
  view.scrollToBottom();
  EXPECT_TRUE(WaitFor([&] {
    const QRect last = view.visualRect(model.index(kRows - 1, 0));
    return view.viewport()->rect().contains(last) && last.height() == height &&
           view.visualRect(model.index(kRows - 2, 0)).top() == last.top() - height;
  }));
}
