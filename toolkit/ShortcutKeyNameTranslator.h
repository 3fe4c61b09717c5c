#pragma once

#include <QTranslator>

// Translates the modifier key names of shortcut texts (context "QShortcut") to
// their German key labels: "Ctrl" -> "Strg", "Shift" -> "Umschalt". Everything
// else is left to other translators.
class ShortcutKeyNameTranslator : public QTranslator {
  Q_OBJECT

 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override;
  bool isEmpty() const override { return false; }
};
