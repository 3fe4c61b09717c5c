/*
 * Picks fixed text and background pairs for rows of urgent severities and measures the contrast of
 * two colours. The pick depends only on the severity code and on whether the palette's base is
 * dark. No state is kept, so a changed palette takes effect at the next call.
 */
#include "SeverityColours.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

namespace {

// Light set: dark red with white for the most urgent, pale red and pale
// amber with dark text below; the dark set mirrors it.
const TRowColours kLightUrgent{QColor(0xFF, 0xFF, 0xFF), QColor(0x9B, 0x00, 0x00)};
const TRowColours kLightError{QColor(0x70, 0x00, 0x00), QColor(0xFF, 0xD7, 0xD7)};
const TRowColours kLightWarning{QColor(0x4D, 0x3A, 0x00), QColor(0xFF, 0xEF, 0xB0)};
const TRowColours kDarkUrgent{QColor(0xFF, 0xFF, 0xFF), QColor(0xA8, 0x10, 0x10)};
const TRowColours kDarkError{QColor(0xFF, 0xB4, 0xB4), QColor(0x4A, 0x12, 0x12)};
const TRowColours kDarkWarning{QColor(0xFF, 0xE0, 0x80), QColor(0x3D, 0x31, 0x00)};

// Undoes the sRGB gamma of a channel given as 0..1: a straight line near black, a power curve
// above it.
double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
  return 0.2126 * Linear(static_cast<double>(colour.redF())) +
         0.7152 * Linear(static_cast<double>(colour.greenF())) +
         0.0722 * Linear(static_cast<double>(colour.blueF()));
}

}  // namespace

std::optional<TRowColours> SeverityColours(int severity, const QPalette& palette) {
  // Lightness runs from 0 to 255: a white base takes the light set, a black one the dark set.
  const bool dark = palette.color(QPalette::Active, QPalette::Base).lightness() < 128;
  switch (severity) {
    case 0:
    case 1:
    case 2:
      return dark ? kDarkUrgent : kLightUrgent;
    case 3:
      return dark ? kDarkError : kLightError;
    case 4:
      return dark ? kDarkWarning : kLightWarning;
    default:
      return std::nullopt;
  }
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21, equal
  // colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
