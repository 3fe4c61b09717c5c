// The chart of the page "Statistik", painted into an image in a light and a
// dark palette.
#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

#include "SeverityColours.h"
#include "StreamChart.h"
#include "TestPalettes.h"

namespace {

QImage Painted(TStreamChart& chart) {
  QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  chart.render(&image);
  return image;
}

// The colour at `height` (0 bottom, 1 top) of the plot, `across` (0 to 1) from its left.
QColor At(const QImage& image, const QRect& plot, double across, double height) {
  const int x = plot.left() + static_cast<int>(across * (plot.width() - 1));
  const int y = plot.top() + plot.height() - 1 - static_cast<int>(height * (plot.height() - 1));
  return image.pixelColor(x, y);
}

TEST(StreamChartTest, LayersStackBySeverityInTheListsColoursInLightAndDarkPalettes) {
  for (const QPalette& palette : {LightPalette(), DarkPalette()}) {
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    SCOPED_TRACE(dark ? "dark" : "light");
    TStreamChart chart;
    chart.setPalette(palette);
    chart.resize(620, 200);
    // The last five minutes: 6 errors and 6 warnings a second; before, 8 informational.
    TStreamCounter::Chart seconds{};
    for (int i = 0; i < TStreamCounter::ChartSeconds; ++i) {
      auto& second = seconds[static_cast<std::size_t>(i)];
      if (i >= 300) {
        second[3] = 6;
        second[4] = 6;
      } else {
        second[6] = 8;
      }
    }
    chart.SetSeconds(seconds);
    EXPECT_EQ(chart.ScaleTop(), 20u);
    const QImage image = Painted(chart);
    const QRect plot = chart.PlotArea();
    const QColor base = palette.color(QPalette::Base);
    const QColor error = SeverityColours(3, palette)->Background;
    const QColor warning = SeverityColours(4, palette)->Background;
    EXPECT_EQ(ChartColour(3, palette), error);
    EXPECT_EQ(ChartColour(4, palette), warning);
    // Error below Warning, 6 and 12 of 20.
    EXPECT_EQ(At(image, plot, 0.8, 0.15), error);
    EXPECT_EQ(At(image, plot, 0.8, 0.45), warning);
    EXPECT_EQ(At(image, plot, 0.8, 0.75), base);
    // Informational to 8 of 20, in a colour of its own that shows on the base.
    const QColor informational = ChartColour(6, palette);
    EXPECT_EQ(At(image, plot, 0.2, 0.2), informational);
    EXPECT_EQ(At(image, plot, 0.2, 0.6), base);
    EXPECT_NE(informational, base);
  }
}

// The oldest second stands at the plot's left edge and the newest at its
// right: a steady rate fills the plot from edge to edge.
TEST(StreamChartTest, TheTenMinutesSpanThePlotFromEdgeToEdge) {
  TStreamChart chart;
  chart.setPalette(LightPalette());
  chart.resize(620, 200);
  TStreamCounter::Chart seconds{};
  for (auto& second : seconds) second[3] = 5;
  chart.SetSeconds(seconds);
  ASSERT_EQ(chart.ScaleTop(), 5u);
  const QImage image = Painted(chart);
  const QRect plot = chart.PlotArea();
  const QColor error = ChartColour(3, LightPalette());
  for (const double across : {0.0, 0.5, 1.0}) {
    EXPECT_EQ(At(image, plot, across, 0.5), error) << across;
  }
}

TEST(StreamChartTest, EverySeverityHasAColourThatShowsOnTheBase) {
  for (const QPalette& palette : {LightPalette(), DarkPalette()}) {
    const QColor base = palette.color(QPalette::Base);
    for (int severity = 0; severity < 8; ++severity) {
      EXPECT_NE(ChartColour(severity, palette), base) << severity;
    }
    // Where the list leaves rows uncoloured, the chart tells the three apart.
    EXPECT_NE(ChartColour(5, palette), ChartColour(6, palette));
    EXPECT_NE(ChartColour(6, palette), ChartColour(7, palette));
    EXPECT_NE(ChartColour(5, palette), ChartColour(7, palette));
  }
}

TEST(StreamChartTest, AnEmptyChartIsTheBaseAlone) {
  TStreamChart chart;
  chart.setPalette(LightPalette());
  chart.resize(300, 120);
  chart.SetSeconds(TStreamCounter::Chart{});
  EXPECT_EQ(chart.ScaleTop(), 1u);
  const QImage image = Painted(chart);
  const QRect plot = chart.PlotArea();
  for (const double across : {0.0, 0.5, 1.0}) {
    EXPECT_EQ(At(image, plot, across, 0.5), LightPalette().color(QPalette::Base));
  }
}

}  // namespace
