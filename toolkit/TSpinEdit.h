#pragma once

#include <QAbstractSpinBox>
#include <QString>

// A numeric spin box: an edit field with up and down buttons that holds a signed
// 32-bit Value as its decimal text. Main thread only.
// - Value() reads the text as a whole number: spaces in front, an optional "+" or
//   "-", then decimal digits, or hexadecimal digits after "$" or "0x". Any other
//   text (empty, a sign alone, a decimal separator, trailing characters, a number
//   outside the signed 32-bit range) reads as MinValue().
// - SetValue() writes the decimal text, limited to [MinValue, MaxValue] unless
//   MinValue equals MaxValue, which means no bounds at all.
// - Up/down buttons and arrow keys add or subtract Increment() (1).
// - Typing takes digits, "+", "-", the locale's decimal separator and control keys
//   other than Enter; other characters are refused with a beep. Pasting is free.
// - Change() is emitted on every change of the text, whatever its source.
// - When bounded, leaving the box puts an out-of-range value into range.
// Screen readers see the text as the accessible value.
class TSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
  Q_PROPERTY(int value READ Value WRITE SetValue NOTIFY Change)
  Q_PROPERTY(int minimum READ AccessibleMinimum)
  Q_PROPERTY(int maximum READ AccessibleMaximum)

 public:
  explicit TSpinEdit(QWidget* parent = nullptr);

  int Value() const;
  void SetValue(int value);

  int MinValue() const { return minValue_; }
  void SetMinValue(int value) { minValue_ = value; }
  int MaxValue() const { return maxValue_; }
  void SetMaxValue(int value) { maxValue_ = value; }
  int Increment() const { return increment_; }
  void SetIncrement(int value) { increment_ = value; }

  QString Text() const;
  // Replaces the whole text, as pasting over a selection of all would.
  void SetText(const QString& text);

  void stepBy(int steps) override;

 signals:
  void Change();

 protected:
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Called for a refused key; beeps.
  virtual void RefuseKey();

 private:
  bool Bounded() const { return minValue_ != maxValue_; }
  int Bound(long long value) const;
  bool IsAcceptedKey(const QKeyEvent& event) const;
  int AccessibleMinimum() const;
  int AccessibleMaximum() const;
  void TextChanged();

  int minValue_ = 0;
  int maxValue_ = 0;
  int increment_ = 1;
};
