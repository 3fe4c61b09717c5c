#include "ElidedText.h"

#include <algorithm>

namespace {

// Characters measured beyond the cut, so that shaping across the end of the
// measured start (kerning, ligatures) cannot move it.
constexpr qsizetype kMargin = 16;
// No character of a usable font is narrower than this many pixels, nearly:
// where the text's start still fits, the whole text is measured instead.
constexpr int kNarrowestGlyph = 3;

// True where the start of a text cuts as the whole text does: letters and
// signs below the combining marks only, so that no character joins one
// beyond the start and no later right-to-left letter turns the line, and at
// least one Latin letter, which sets the line left to right.
bool CutsAsTheWhole(QStringView start) {
  bool letter = false;
  for (const QChar c : start) {
    if (c.unicode() >= 0x0300) return false;
    letter = letter || (c.unicode() < 0x80 && c.isLetter());
  }
  return letter;
}

// True where the rest of a text holds a format character (U+200B to U+206F:
// zero widths, joiners, direction marks), which a cut keeps after its
// ellipsis wherever it stood.
bool HoldsFormatCharacters(QStringView rest) {
  return std::any_of(rest.begin(), rest.end(),
                     [](QChar c) { return c.unicode() >= 0x200B && c.unicode() <= 0x206F; });
}

}  // namespace

QString ElidedText(const QFontMetrics& metrics, const QString& text, Qt::TextElideMode mode,
                   int width) {
  const qsizetype measured = std::max(width, 0) / kNarrowestGlyph + 2 * kMargin;
  if (mode != Qt::ElideRight || text.size() <= measured) {
    return metrics.elidedText(text, mode, width);
  }
  // The character after the start too: the start must not end inside a
  // character that the next one combines with.
  const QStringView start = QStringView(text).left(measured + 1);
  if (!CutsAsTheWhole(start) || HoldsFormatCharacters(QStringView(text).mid(measured))) {
    return metrics.elidedText(text, mode, width);
  }
  const QString startText = text.left(measured);
  QString cut = metrics.elidedText(startText, mode, width);
  // Cut well inside the start: the whole text would be cut there too.
  if (cut != startText && cut.size() <= measured - kMargin) return cut;
  return metrics.elidedText(text, mode, width);
}
