/*
 * Answers two lookups in one translation context with fixed German words.
 */
#include "ShortcutKeyNameTranslator.h"

#include <cstring>

QString ShortcutKeyNameTranslator::translate(const char* context, const char* sourceText,
                                             const char* /*disambiguation*/, int /*n*/) const {
  if (context == nullptr || sourceText == nullptr || std::strcmp(context, "QShortcut") != 0) {
    return {};
  }
  if (std::strcmp(sourceText, "Ctrl") == 0) return QStringLiteral("Strg");
  if (std::strcmp(sourceText, "Shift") == 0) return QStringLiteral("Umschalt");
  // A null string makes Qt ask the next installed translator; an empty non-null one would count as
  // a translation.
  return {};
}
