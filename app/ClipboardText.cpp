/*
 * Converts a text to UTF-8, lets the routines shared with the saved files work on the bytes, and
 * converts the result back for the clipboard.
 */
#include "ClipboardText.h"

#include <QByteArray>
#include <string>
#include <string_view>

#include "CsvField.h"
#include "VisibleText.h"

namespace {

std::string VisibleUtf8(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  std::string visible;
  visible.reserve(static_cast<std::size_t>(utf8.size()));
  AppendVisibleText(visible,
                    std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  return visible;
}

QString FromUtf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

QString ClipboardText(const QString& text) { return FromUtf8(VisibleUtf8(text)); }

QString ClipboardCell(const QString& text) {
  std::string visible = VisibleUtf8(text);
  // Tested on the visible form, since that is what gets pasted.
  if (StartsLikeAFormula(visible)) visible.insert(visible.begin(), '\'');
  return FromUtf8(visible);
}
