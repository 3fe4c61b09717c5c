/*
 * Checks a spin box that holds free text and reads it as a number on demand. The value tests set
 * text or bounds directly on a box that is never shown, while the window tests use real keys,
 * mouse clicks, the clipboard and focus changes. Two rules run through the tables: text that is
 * not wholly a number reads as MinValue, and bounds of 0 and 0 mean no limit. A subclass counts
 * refused keys, so the typing tests can tell a refused key from one that merely leaves the text
 * unchanged.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <climits>
#include <functional>

#include "TSpinEdit.h"

namespace {

// Counts refused keys instead of beeping, and finds its own up and down buttons.
class CountingSpinEdit : public TSpinEdit {
 public:
  using TSpinEdit::TSpinEdit;
  int refused = 0;

  // Asks the style where the button is, so the clicks hit it whatever the style, font or size.
  QPoint ButtonCentre(QStyle::SubControl button) {
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_SpinBox, &option, button, this).center();
  }

 protected:
  void RefuseKey() override { ++refused; }
};

// A shown, active window holding the spin box and another control to move focus to.
class SpinEditWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    spin = new CountingSpinEdit(&window);
    other = new QLineEdit(&window);
    layout->addWidget(spin);
    layout->addWidget(other);
    // Fixes the decimal separator to a comma, so the typing cases do not depend on the machine's
    // locale.
    spin->setLocale(QLocale(QLocale::German, QLocale::Germany));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    spin->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return spin->hasFocus(); }));
  }

  QWidget window;
  CountingSpinEdit* spin = nullptr;
  QLineEdit* other = nullptr;
};

}  // namespace

TEST(TSpinEditValueTest, ReadsTheWholeTextAsANumberOrElseMinValue) {
  // Leading spaces, one sign and the prefixes "$" and "0x" are accepted; trailing spaces, tabs and
  // a space after the sign are not. A leading zero does not mean octal: "01000" is 1000. The sign
  // counts towards the range, so "-$80000000" is INT_MIN, while "$80000000" is one above INT_MAX
  // and reads as MinValue, here 0.
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"0", 0},
      {"1000", 1000},
      {" 12", 12},
      {"   -7", -7},
      {"+5", 5},
      {"-0", 0},
      {"$1F", 31},
      {"$ff", 255},
      {"0x10", 16},
      {"0X10", 16},
      {"-$10", -16},
      {"+0x1a", 26},
      {"01000", 1000},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"$7FFFFFFF", INT_MAX},
      {"-$80000000", INT_MIN},
      // Not wholly a number: MinValue.
      {"", 0},
      {"-", 0},
      {"+", 0},
      {"$", 0},
      {"0x", 0},
      {"1.5", 0},
      {"1,5", 0},
      {"abc", 0},
      {"12abc", 0},
      {"12 ", 0},
      {"\t5", 0},
      {"- 5", 0},
      {"x10", 0},
      {"99999999999", 0},
      {"2147483648", 0},
      {"$80000000", 0},
      {"$FFFFFFFF", 0},
      {"$G", 0},
      {"١٢", 0},
  };
  TSpinEdit spin;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    spin.SetText(QString::fromUtf8(c.text));
    EXPECT_EQ(spin.Value(), c.value);
  }
}

TEST(TSpinEditValueTest, TextThatIsNoNumberReadsAsMinValue) {
  TSpinEdit spin;
  // A minimum other than 0 shows that the fallback really is MinValue and not a fixed zero.
  spin.SetMinValue(5);
  spin.SetMaxValue(10);
  spin.SetText(QStringLiteral("abc"));
  EXPECT_EQ(spin.Value(), 5);
}

TEST(TSpinEditValueTest, SetValueWritesDecimalTextLimitedOnlyWhenBounded) {
  const struct {
    int min, max, set;
    const char* text;
  } cases[] = {
      {0, 0, 514, "514"},     {0, 0, -1, "-1"},  {0, 0, INT_MIN, "-2147483648"},
      {0, 0, 70000, "70000"}, {0, 10, 20, "10"}, {0, 10, -3, "0"},
      {0, 10, 7, "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new box for each case, so no bounds or text carry over from the one before.
    TSpinEdit spin;
    spin.SetMinValue(c.min);
    spin.SetMaxValue(c.max);
    spin.SetValue(c.set);
    EXPECT_EQ(spin.Text(), QString::fromUtf8(c.text));
  }
}

TEST(TSpinEditValueTest, StepsByIncrementAndStopsAtTheBoundsOrTheIntegerRange) {
  const struct {
    int min, max;
    const char* text;
    int steps;
    const char* after;
  } cases[] = {
      {0, 0, "1000", 1, "1001"},
      {0, 0, "0", -1, "-1"},
      {0, 0, "abc", 1, "1"},
      {0, 0, "2147483647", 1, "2147483647"},
      {0, 0, "-2147483648", -1, "-2147483648"},
      {0, 10, "10", 1, "10"},
      {0, 10, "0", -1, "0"},
      {0, 10, "5", 1, "6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " by " + std::to_string(c.steps));
    TSpinEdit spin;
    spin.SetMinValue(c.min);
    spin.SetMaxValue(c.max);
    spin.SetText(QString::fromUtf8(c.text));
    spin.stepBy(c.steps);
    EXPECT_EQ(spin.Text(), QString::fromUtf8(c.after));
  }
}

TEST_F(SpinEditWindow, ArrowKeysAndButtonsStepByOne) {
  // The value goes 514, 515, then twice down to 513, up to 514 by mouse and back to 513.
  spin->SetValue(514);
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Value(), 515);
  QTest::keyClick(spin, Qt::Key_Down);
  QTest::keyClick(spin, Qt::Key_Down);
  EXPECT_EQ(spin->Value(), 513);
  QTest::mouseClick(spin, Qt::LeftButton, {}, spin->ButtonCentre(QStyle::SC_SpinBoxUp));
  EXPECT_EQ(spin->Value(), 514);
  QTest::mouseClick(spin, Qt::LeftButton, {}, spin->ButtonCentre(QStyle::SC_SpinBoxDown));
  EXPECT_EQ(spin->Value(), 513);
  // Arrow keys put no character into the text, yet must not count as refused.
  EXPECT_EQ(spin->refused, 0);
}

TEST_F(SpinEditWindow, TypingTakesDigitsSignsDecimalSeparatorAndControlKeysOnly) {
  const struct {
    const char* name;
    std::function<void(QWidget*)> press;
    const char* after;  // typed into "12" with the caret at the end
    bool refused;
  } cases[] = {
      {"digit", [](QWidget* w) { QTest::keyClick(w, '7'); }, "127", false},
      {"plus", [](QWidget* w) { QTest::keyClick(w, '+'); }, "12+", false},
      {"minus", [](QWidget* w) { QTest::keyClick(w, '-'); }, "12-", false},
      {"German decimal separator", [](QWidget* w) { QTest::keyClick(w, ','); }, "12,", false},
      {"backspace", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Backspace); }, "1", false},
      {"left arrow", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Left); }, "12", false},
      {"letter", [](QWidget* w) { QTest::keyClick(w, 'a'); }, "12", true},
      {"dollar", [](QWidget* w) { QTest::keyClick(w, '$'); }, "12", true},
      {"space", [](QWidget* w) { QTest::keyClick(w, ' '); }, "12", true},
      {"point is no separator here", [](QWidget* w) { QTest::keyClick(w, '.'); }, "12", true},
      {"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, "12", true},
      {"keypad Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Enter); }, "12", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    spin->SetText(QStringLiteral("12"));
    // The caret must stand at the end, since the expected texts assume that a character is
    // appended and that Backspace removes the 2.
    QTest::keyClick(spin, Qt::Key_End);
    // Reset after the End key, so only the key under test is counted.
    spin->refused = 0;
    c.press(spin);
    EXPECT_EQ(spin->Text(), QString::fromUtf8(c.after));
    EXPECT_EQ(spin->refused, c.refused ? 1 : 0);
  }
}

// Pasted text does not pass the check for typed characters, so letters get in and the value falls
// back to 0.
TEST_F(SpinEditWindow, PastingTakesAnyText) {
  QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
  spin->SetText(QString());
  QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(spin->Text(), QStringLiteral("abc"));
  EXPECT_EQ(spin->Value(), 0);
  EXPECT_EQ(spin->refused, 0);
}

TEST_F(SpinEditWindow, EveryChangeOfTheTextRaisesChangeOnce) {
  // Set before the spy starts, for the pasting case at the end of the table.
  QGuiApplication::clipboard()->setText(QStringLiteral("9"));
  const struct {
    const char* source;
    std::function<void()> change;
  } cases[] = {
      {"program value", [this] { spin->SetValue(514); }},
      {"program text", [this] { spin->SetText(QStringLiteral("x")); }},
      {"typing", [this] { QTest::keyClick(spin, '5'); }},
      {"backspace", [this] { QTest::keyClick(spin, Qt::Key_Backspace); }},
      {"up key", [this] { QTest::keyClick(spin, Qt::Key_Up); }},
      {"down button",
       [this] {
         QTest::mouseClick(spin, Qt::LeftButton, {}, spin->ButtonCentre(QStyle::SC_SpinBoxDown));
       }},
      {"pasting", [this] { QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier); }},
  };
  QSignalSpy changes(spin, &TSpinEdit::Change);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    changes.clear();
    c.change();
    EXPECT_EQ(changes.count(), 1);
  }
  changes.clear();
  QTest::keyClick(spin, 'a');
  EXPECT_EQ(changes.count(), 0) << "a refused key changes nothing";
}

TEST_F(SpinEditWindow, LeavingTheBoxTakesAnyValueWhenUnboundedAndLimitsItWhenBounded) {
  const struct {
    int min, max;
    const char* typed;
    const char* afterLeaving;
  } cases[] = {
      {0, 0, "70000", "70000"}, {0, 0, "-1", "-1"},    {0, 0, "abc", "abc"},
      {0, 10, "50", "10"},      {0, 10, "abc", "abc"},  // reads as MinValue, which is in range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    spin->SetMinValue(c.min);
    spin->SetMaxValue(c.max);
    // The previous round left the focus on the other control, and the box can only be left if it
    // has the focus first.
    spin->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return spin->hasFocus(); }));
    // Out-of-range text such as "50" stays while the box has the focus; it becomes "10" on
    // leaving. "abc" is not rewritten, because its value, MinValue 0, already lies within 0 and
    // 10.
    spin->SetText(QString::fromUtf8(c.typed));
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return other->hasFocus(); }));
    EXPECT_EQ(spin->Text(), QString::fromUtf8(c.afterLeaving));
  }
}

TEST(TSpinEditAccessibilityTest, ExposesNameAndValue) {
  TSpinEdit spin;
  spin.setAccessibleName(QStringLiteral("UDP-Port"));
  spin.SetValue(514);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&spin);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("UDP-Port"));
  EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("514"));
  // Only an interface that offers a numeric value returns one here, so it is checked before it is
  // used.
  ASSERT_NE(accessible->valueInterface(), nullptr);
  EXPECT_EQ(accessible->valueInterface()->currentValue().toInt(), 514);
}
