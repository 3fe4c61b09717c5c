/*
 * Draws the messages per second as stacked bands, one per severity. SetSeconds stores the counts,
 * derives the scale from the busiest second and asks for a repaint. Painting then works from that
 * stored state alone: background first, then the layers, then the captions on top. Colours are
 * looked up from the palette at each paint, so none are cached that a palette change could make
 * stale.
 */
#include "StreamChart.h"

#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <algorithm>
#include <array>

#include "SeverityColours.h"

namespace {

constexpr int kSeconds = TStreamCounter::ChartSeconds;
constexpr int kSeverities = TStreamCounter::SeverityCount;

// Tries 1, 2, 5, 10, 20, 50 and so on and takes the first that reaches the count: 37 gives 50, 51
// gives 100.
std::uint64_t NiceTop(std::uint64_t busiest) {
  for (std::uint64_t power = 1;; power *= 10) {
    for (const std::uint64_t step : {1u, 2u, 5u}) {
      if (step * power >= busiest) return step * power;
    }
  }
}

QString Number(std::uint64_t value) {
  return QLocale(QLocale::German, QLocale::Germany).toString(static_cast<qulonglong>(value));
}

}  // namespace

namespace {

// Shades worked out in finer steps than a screen shows, taken as it shows them.
QColor OnScreen(const QColor& colour) { return QColor::fromRgb(colour.rgb()); }

}  // namespace

QColor ChartColour(int severity, const QPalette& palette) {
  if (const std::optional<TRowColours> row = SeverityColours(severity, palette)) {
    return row->Background;
  }
  const bool dark = palette.color(QPalette::Active, QPalette::Base).lightness() < 128;
  const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
  switch (severity) {
    case 5:  // Notice
      return highlight;
    case 6:  // Informational
      // The shade moves from the highlight towards the base, darker on a dark base and lighter on
      // a light one, to keep this layer apart from Notice.
      return OnScreen(dark ? highlight.darker(160) : highlight.lighter(160));
    default:  // Debug
      return palette.color(QPalette::Active, QPalette::Mid);
  }
}

TStreamChart::TStreamChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StreamChart"));
  setAccessibleName(QStringLiteral("Meldungen pro Sekunde, letzte 10 Minuten"));
  // paintEvent fills the whole widget itself.
  setAutoFillBackground(false);
}

// Wide enough to give each second at least one pixel inside the plot's margins.
QSize TStreamChart::sizeHint() const { return {kSeconds + 8, 160}; }

// Two of the four text lines go to the captions, the rest is left for the plot.
QSize TStreamChart::minimumSizeHint() const { return {160, 4 * fontMetrics().height()}; }

void TStreamChart::SetSeconds(const TStreamCounter::Chart& seconds) {
  seconds_ = seconds;
  std::uint64_t busiest = 0;
  for (const auto& second : seconds_) {
    // Summed in 64 bits, since the 32-bit counts of one second could together exceed 32 bits.
    std::uint64_t sum = 0;
    for (const std::uint32_t count : second) sum += count;
    busiest = std::max(busiest, sum);
  }
  scaleTop_ = NiceTop(std::max<std::uint64_t>(busiest, 1));
  update();
}

QRect TStreamChart::PlotArea() const {
  const int line = fontMetrics().height();
  // Leaves one text line and two pixels free above and below for the captions.
  return rect().adjusted(2, line + 2, -2, -(line + 2));
}

void TStreamChart::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Base));
  const QRect area = PlotArea();
  // In a widget too small for a plot only the background is drawn.
  if (area.width() < 2 || area.height() < 2) return;
  PaintLayers(painter, area);
  PaintCaptions(painter, area);
}

// Each layer is the band between the sums of the layers below it and those
// sums with its own counts added.
void TStreamChart::PaintLayers(QPainter& painter, const QRect& area) const {
  // kSeconds points have kSeconds - 1 gaps between them, so the first lies on the left edge and
  // the last on the right.
  const double xStep = static_cast<double>(area.width()) / (kSeconds - 1);
  const double yScale = static_cast<double>(area.height()) / static_cast<double>(scaleTop_);
  // QRect::bottom() would be one pixel less. With this edge a sum equal to scaleTop_ reaches
  // exactly the top of the area.
  const double bottom = area.top() + area.height();
  std::array<double, kSeconds> below{};
  painter.setPen(Qt::NoPen);
  for (int severity = 0; severity < kSeverities; ++severity) {
    QPolygonF band;
    band.reserve(2 * kSeconds);
    std::array<double, kSeconds> above{};
    bool any = false;
    for (int i = 0; i < kSeconds; ++i) {
      const auto count = seconds_[static_cast<std::size_t>(i)][static_cast<std::size_t>(severity)];
      any = any || count != 0;
      // With counts of 2 and 3 in the same second, the first layer spans 0 to 2 and the second 2
      // to 5.
      above[static_cast<std::size_t>(i)] = below[static_cast<std::size_t>(i)] + count;
      band << QPointF(area.left() + i * xStep,
                      bottom - above[static_cast<std::size_t>(i)] * yScale);
    }
    // The lower edge runs back from right to left, so that the outline goes round the band without
    // crossing itself.
    for (int i = kSeconds - 1; i >= 0; --i) {
      band << QPointF(area.left() + i * xStep,
                      bottom - below[static_cast<std::size_t>(i)] * yScale);
    }
    // A severity without counts has a band of no height and is skipped.
    if (any) {
      painter.setBrush(ChartColour(severity, palette()));
      painter.drawPolygon(band);
    }
    below = above;
  }
}

void TStreamChart::PaintCaptions(QPainter& painter, const QRect& area) const {
  painter.setPen(palette().color(QPalette::Active, QPalette::Text));
  const int line = fontMetrics().height();
  const QRect top(area.left(), 0, area.width(), line);
  painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, Number(scaleTop_) + QStringLiteral("/s"));
  const QRect under(area.left(), area.bottom() + 2, area.width(), line);
  painter.drawText(under, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("vor 10 Minuten"));
  painter.drawText(under, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("jetzt"));
  painter.setPen(palette().color(QPalette::Active, QPalette::Mid));
  painter.setBrush(Qt::NoBrush);
  painter.drawLine(area.bottomLeft(), area.bottomRight());
}
