#pragma once

#include <QColor>
#include <optional>

class QPalette;

// Text and background of a row of an urgent severity.
struct TRowColours {
  QColor Text;
  QColor Background;
};

// The colours of rows of `severity` (a code 0 Emergency to 7 Debug) in
// `palette`: Emergency, Alert and Critical, Error, and Warning are coloured,
// with a light or dark set chosen by the palette's base colour, each with a
// contrast of at least 4.5:1. The others keep the palette's colours (none).
std::optional<TRowColours> SeverityColours(int severity, const QPalette& palette);

// The contrast ratio of two colours, 1 to 21, by their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);
