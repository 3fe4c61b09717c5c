#include "TSpinEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <climits>
#include <string_view>

#include "StrToInt.h"

namespace {

// The box's numbers: hexadecimal after "$" or "0x" only, and every number
// within the signed 32-bit range.
constexpr IntegerSyntax kSpinEditSyntax{.BareXIsHex = false, .HexUsesAll32Bits = false};

// The whole text as a number, or false. Characters beyond Latin-1 become "?",
// which no number holds.
bool TryReadWholeNumber(const QString& text, int& value) {
  const QByteArray bytes = text.toLatin1();
  return TryReadInteger(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                        value, kSpinEditSyntax);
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
