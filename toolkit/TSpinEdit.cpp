#include "TSpinEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <climits>

namespace {

int DigitValue(QChar c, int base) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (base == 16 && u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (base == 16 && u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// Reads "$" or "0x" and moves `i` past it; tells whether the number is hexadecimal.
bool SkipHexPrefix(QStringView text, qsizetype& i) {
  if (i < text.size() && text[i] == u'$') {
    ++i;
    return true;
  }
  if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    i += 2;
    return true;
  }
  return false;
}

// The whole text as a signed 32-bit number, or false.
bool TryReadWholeNumber(QStringView text, int& value) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  const int base = SkipHexPrefix(text, i) ? 16 : 10;
  if (i == text.size()) return false;
  long long magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > -static_cast<long long>(INT_MIN)) return false;
  }
  const long long number = negative ? -magnitude : magnitude;
  if (number > INT_MAX) return false;
  value = static_cast<int>(number);
  return true;
}

bool IsControlCharacter(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

bool IsNumberCharacter(QChar c) { return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-'; }

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  lineEdit()->setText(QStringLiteral("0"));
  connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::TextChanged);
}

int TSpinEdit::Value() const {
  int value = 0;
  return TryReadWholeNumber(Text(), value) ? value : minValue_;
}

void TSpinEdit::SetValue(int value) { lineEdit()->setText(QString::number(Bound(value))); }

QString TSpinEdit::Text() const { return lineEdit()->text(); }

void TSpinEdit::SetText(const QString& text) { lineEdit()->setText(text); }

void TSpinEdit::stepBy(int steps) {
  SetValue(Bound(static_cast<long long>(Value()) +
                 static_cast<long long>(steps) * static_cast<long long>(increment_)));
  selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
  if (isReadOnly()) return StepNone;
  return StepUpEnabled | StepDownEnabled;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
  if (!IsAcceptedKey(*event)) {
    event->accept();
    RefuseKey();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractSpinBox::focusOutEvent(event);
  const int value = Value();
  if (Bound(value) != value) SetValue(value);
}

void TSpinEdit::RefuseKey() { QApplication::beep(); }

int TSpinEdit::Bound(long long value) const {
  if (Bounded()) {
    if (value < minValue_) {
      value = minValue_;
    } else if (value > maxValue_) {
      value = maxValue_;
    }
  }
  // Unbounded stepping stops at the ends of the 32-bit range instead of wrapping.
  if (value < INT_MIN) return INT_MIN;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

bool TSpinEdit::IsAcceptedKey(const QKeyEvent& event) const {
  const QString text = event.text();
  if (text.isEmpty()) return true;  // arrows, Home, Delete and the like: no character
  if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return false;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // Ctrl+C, Ctrl+V, Ctrl+Z …: control keys. Ctrl together with Alt is AltGr, a character.
  if ((modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !(modifiers & Qt::AltModifier)) {
    return true;
  }
  if (text == locale().decimalPoint()) return true;
  for (QChar c : text) {
    if (c == u'\r' || c == u'\n') return false;
    if (!IsControlCharacter(c) && !IsNumberCharacter(c)) return false;
  }
  return true;
}

int TSpinEdit::AccessibleMinimum() const { return Bounded() ? minValue_ : INT_MIN; }

int TSpinEdit::AccessibleMaximum() const { return Bounded() ? maxValue_ : INT_MAX; }

void TSpinEdit::TextChanged() {
  emit Change();
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent changed(this, Value());
    QAccessible::updateAccessibility(&changed);
  }
}
