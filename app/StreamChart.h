#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "StreamCounter.h"

class QPainter;
class QPalette;

// The colour of `severity` (0 Emergency to 7 Debug) in the chart: the list's
// row colour where the list colours that severity, otherwise a shade of the
// palette's highlight or mid colour, so that every layer shows on the base.
QColor ChartColour(int severity, const QPalette& palette);

// A stacked area of the messages per second over the last ten minutes, one
// layer per severity, Emergency at the bottom, drawn with QPainter on the
// palette's base, with the scale's top and the time span written inside.
// Main thread only.
class TStreamChart : public QWidget {
  Q_OBJECT

 public:
  explicit TStreamChart(QWidget* parent = nullptr);

  void SetSeconds(const TStreamCounter::Chart& seconds);
  // The top of the scale: the busiest second shown, rounded up to 1, 2 or 5
  // times a power of ten; at least 1.
  std::uint64_t ScaleTop() const { return scaleTop_; }
  // Where the layers are drawn, inside the widget.
  QRect PlotArea() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintLayers(QPainter& painter, const QRect& area) const;
  void PaintCaptions(QPainter& painter, const QRect& area) const;

  TStreamCounter::Chart seconds_{};
  std::uint64_t scaleTop_ = 1;
};
