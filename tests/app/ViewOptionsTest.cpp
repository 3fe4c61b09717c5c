// The view options of "&Ansicht": the filter bar, severity colours and
// following the newest row, on the real window.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "FilterBar.h"
#include "IdSysLogServer.h"
#include "MessageList.h"
#include "PackedBatch.h"
#include "SeverityColours.h"
#include "SyslogFilterModel.h"
#include "SyslogListView.h"
#include "TestPalettes.h"
#include "TestRow.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

// Separators stand as "-", so one comparison of string lists checks a menu's order and its
// grouping together.
QStringList Texts(const QList<QAction*>& actions) {
  QStringList texts;
  for (const QAction* action : actions)
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

// Asks the accessibility interface rather than the widget's own property, so the result is what a
// screen reader is given, including a name derived from the widget's text. An object without an
// interface gives an empty string, the same as one without a name.
QString AccessibleName(QObject* object) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  return face != nullptr ? face->text(QAccessible::Name) : QString();
}

QString AccessibleDescription(QObject* object) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
  return face != nullptr ? face->text(QAccessible::Description) : QString();
}

// The relative luminance and contrast ratio of the accessibility guidelines,
// worked out here rather than taken from the code under test.
double RelativeLuminance(const QColor& colour) {
  // Turns a channel of 0 to 255 into linear light: a straight line for the darkest values, a power
  // curve above. 0 gives 0 and 255 gives 1, and as the three weights add up to 1, black has
  // luminance 0 and white 1.
  const auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
         0.0722 * linear(colour.blue());
}

double Contrast(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter and the ratio is
  // at least 1. Black and white give 1.05 / 0.05 = 21; two equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Red: a hue within 15 degrees of 0; amber: between orange and yellow.
bool IsRed(const QColor& colour) {
  const int hue = colour.hsvHue();
  // Red lies where the hue circle wraps round, hence the two ranges: 10 and 350 pass, 20 and 340
  // do not. A grey has no hue and reports -1, which the first condition keeps out.
  return hue >= 0 && (hue <= 15 || hue >= 345);
}

bool IsAmber(const QColor& colour) {
  const int hue = colour.hsvHue();
  // Pure yellow, at 60, and the -1 of a grey both fall outside.
  return hue >= 35 && hue <= 55;
}

class ViewOptionsTest : public WindowTest {
 protected:
  void SetUp() override {
    Open();
    // With the receiver stopped, the rows in the list are those a test adds itself, so exact
    // counts such as "3 von 3" cannot be upset by a datagram from outside.
    window->IdSyslogServer->SetActive(false);
  }

  // Puts one row straight into the list's model, past the socket and the parser. The date is the
  // same each time, so tests tell rows apart by host, severity and message. The list's current
  // maximum goes along with each row, so a test that changes it must do so before adding.
  void Add(const std::string& host, TIdSyslogSeverity severity, const std::string& message) {
    const std::array<TSyslogRow, 1> rows{TestRow({.Date = "3/5/24 10:00:00 am",
                                                  .Host = host,
                                                  .Severity = SeverityText(severity),
                                                  .Message = message})};
    window->Messages->Model()->AppendBatch(Packed(rows), window->Messages->MaxMsg());
  }

  // These look the window up on each call, so they hold only once SetUp has opened it.
  TFilterBar& Bar() const { return *window->FilterBar; }
  TSyslogListView& View() const { return *window->LV_Syslog; }
  QScrollBar& Scroll() const { return *View().verticalScrollBar(); }

  // The colour drawn at the right end of the shown row's fourth cell, where no
  // text reaches.
  QColor BackgroundOf(int row) const {
    // Reads the pixels really painted, not a colour the model reports. The row must already be
    // laid out and in view, or its rectangle is empty and the pixel means nothing; callers wait
    // for a valid rectangle first.
    const QImage picture = View().viewport()->grab().toImage();
    const QRect cell = View().visualRect(View().model()->index(row, 3));
    return QColor(picture.pixel(cell.right() - 2, cell.center().y()));
  }
};

}  // namespace

TEST_F(ViewOptionsTest, AnsichtHoldsTheStoredItemThenTheNewOnes) {
  // Only the first five entries are compared, so entries added after them do not break the test.
  // The ampersands are part of the text, so a changed mnemonic fails here too.
  EXPECT_EQ(
      Texts(window->Ansicht1->actions()).mid(0, 5),
      QStringList({QStringLiteral("Meldungen &löschen"), QStringLiteral("-"),
                   QStringLiteral("&Filtern..."), QStringLiteral("Nach &Schweregrad einfärben"),
                   QStringLiteral("Neuesten Meldungen &folgen")}));
  // The native form is the one the user sees; it reads "Strg" only while the German translation is
  // in force.
  EXPECT_EQ(window->Action_Filter->shortcut().toString(QKeySequence::NativeText),
            QStringLiteral("Strg+F"));
  EXPECT_TRUE(window->Action_Colours->isCheckable());
  EXPECT_TRUE(window->Action_Colours->isChecked());
  EXPECT_TRUE(window->Action_Follow->isCheckable());
  EXPECT_FALSE(window->Action_Follow->isChecked());
  EXPECT_FALSE(Bar().isVisible());
}

TEST_F(ViewOptionsTest, FilterBarFiltersCountsAndEscapeShowsEveryRowAgain) {
  Add("web1", slError, "disk full");
  Add("web2", slNotice, "login");
  Add("web1", slWarning, "disk slow");
  // Opened by its key rather than through the action, so the shortcut is tested as well. The focus
  // must move to the search field so that the user can type on at once.
  PressCtrl(Qt::Key_F);
  ASSERT_TRUE(Bar().isVisible());
  EXPECT_TRUE(Bar().SearchField->hasFocus());
  EXPECT_EQ(Bar().CountLabel->text(), QStringLiteral("3 von 3 Meldungen"));

  // Typed in capitals against lower-case hosts, so the search must ignore case. The first and
  // third rows match, which makes "disk slow" the shown row 1.
  QTest::keyClicks(Bar().SearchField, QStringLiteral("WEB1"));
  EXPECT_EQ(RowCount(), 2);
  EXPECT_EQ(Cell(1, 6), QStringLiteral("disk slow"));
  // Inverted, the same text leaves the one row that does not contain it, that of web2.
  Bar().InvertBox->click();
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Cell(0, 6), QStringLiteral("login"));
  Bar().InvertBox->click();
  // The box's index is the severity's own number, and a lower number is more urgent. Text and
  // severity apply together: of the two web1 rows the warning drops out and the error stays.
  Bar().SeverityBox->setCurrentIndex(slError);
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Bar().CountLabel->text(), QStringLiteral("1 von 3 Meldungen"));
  EXPECT_EQ(AccessibleName(Bar().CountLabel), QStringLiteral("1 von 3 Meldungen"));

  // A row that arrives is tested then and there.
  Add("web1", slCritical, "disk gone");
  // The new row passes both tests, as it comes from web1 and critical is more urgent than error.
  // The second number in the label counts the whole list, so it grows to 4 as well.
  EXPECT_EQ(RowCount(), 2);
  EXPECT_EQ(Cell(1, 6), QStringLiteral("disk gone"));
  EXPECT_EQ(Bar().CountLabel->text(), QStringLiteral("2 von 4 Meldungen"));

  // Escape hides the bar and lifts the filter but keeps what was entered, which is why opening the
  // bar again brings back the two matching rows of four. The close button below lifts the filter
  // in the same way.
  QTest::keyClick(Bar().SearchField, Qt::Key_Escape);
  EXPECT_FALSE(Bar().isVisible());
  EXPECT_EQ(RowCount(), 4);
  // Opened again, it applies what it holds.
  window->Action_Filter->trigger();
  EXPECT_EQ(RowCount(), 2);
  Bar().CloseButton->click();
  EXPECT_EQ(RowCount(), 4);
}

// The bar fits the window's own width, and the search field, the control
// the bar is for, gets more of it than the severity box.
TEST_F(ViewOptionsTest, TheOpenedBarFitsTheWindowWithARoomySearchField) {
  const int width = window->width();
  window->Action_Filter->trigger();
  // Lets the pending layout run; before that the widths would be those from before the bar was
  // placed.
  QApplication::processEvents();
  EXPECT_EQ(window->width(), width);
  EXPECT_GE(Bar().SearchField->width(), Bar().SeverityBox->width());
}

TEST_F(ViewOptionsTest, AnInvalidExpressionIsMarkedAndFiltersNothing) {
  Add("web1", slError, "disk full");
  Add("web2", slNotice, "login");
  window->Action_Filter->trigger();
  // The box has to be ticked first: as plain text "disk(" is a valid search that would simply
  // match no row.
  Bar().RegularExpressionBox->click();
  Bar().SearchField->setText(QStringLiteral("disk("));
  EXPECT_EQ(RowCount(), 2);
  EXPECT_TRUE(Bar().ErrorLabel->isVisible());
  EXPECT_TRUE(Bar().ErrorLabel->text().startsWith(QStringLiteral("Ungültiger Ausdruck: ")));
  // Why, and where: the parenthesis left open shows after the fifth character.
  EXPECT_EQ(Bar().ErrorLabel->text().toStdString(),
            "Ungültiger Ausdruck: fehlende schließende Klammer (Stelle 6)");
  // The same message reaches a screen reader through the description and a mouse user through the
  // tooltip, so the colour of the field is not the only sign.
  EXPECT_EQ(AccessibleDescription(Bar().SearchField), Bar().ErrorLabel->text());
  EXPECT_EQ(Bar().SearchField->toolTip(), Bar().ErrorLabel->text());
  EXPECT_NE(Bar().SearchField->palette().color(QPalette::Base),
            Bar().palette().color(QPalette::Base));

  // A valid expression must take every mark back. Of the two rows only "disk full" matches.
  Bar().SearchField->setText(QStringLiteral("disk (full|slow)"));
  EXPECT_EQ(RowCount(), 1);
  EXPECT_FALSE(Bar().ErrorLabel->isVisible());
  EXPECT_EQ(Bar().SearchField->palette().color(QPalette::Base),
            Bar().palette().color(QPalette::Base));
}

TEST_F(ViewOptionsTest, EveryControlOfTheBarHasAnAccessibleName) {
  window->Action_Filter->trigger();
  for (QWidget* control : std::initializer_list<QWidget*>{
           Bar().SearchField, Bar().RegularExpressionBox, Bar().InvertBox, Bar().SeverityBox,
           Bar().CountLabel, Bar().CloseButton}) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_FALSE(AccessibleName(control).isEmpty());
  }
  // What a screen reader says for each, word for word.
  const struct {
    QWidget* control;
    // Controls with a fixed caption are checked by name. The two labels are checked by
    // description, since a label's name is the text it shows at the moment.
    QAccessible::Text what;
    QString expected;
  } texts[] = {
      {Bar().SearchField, QAccessible::Name, QStringLiteral("Suchen in allen Spalten")},
      {Bar().RegularExpressionBox, QAccessible::Name, QStringLiteral("Regulärer Ausdruck")},
      {Bar().InvertBox, QAccessible::Name, QStringLiteral("Nicht enthaltend")},
      {Bar().CloseButton, QAccessible::Name, QStringLiteral("Filter schließen")},
      {Bar().CountLabel, QAccessible::Description, QStringLiteral("Angezeigte Meldungen")},
      {Bar().ErrorLabel, QAccessible::Description, QStringLiteral("Fehler im Ausdruck")},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.control->objectName().toStdString());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(t.control);
    // Asserted rather than expected, because the next line dereferences it.
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(t.what).toStdString(), t.expected.toStdString());
  }
  // A box's accessible name is its current item; what it asks for is set apart.
  EXPECT_EQ(Bar().SeverityBox->accessibleName(), QStringLiteral("Mindestens"));
  // Eight severities, 0 to 7, and "Alle", on which the box starts.
  EXPECT_EQ(Bar().SeverityBox->count(), 9);
  EXPECT_EQ(Bar().SeverityBox->itemText(0), QStringLiteral("Emergency: system is unusable"));
  EXPECT_EQ(Bar().SeverityBox->itemText(7), QStringLiteral("Debug: debug-level messages"));
  EXPECT_EQ(Bar().SeverityBox->currentText(), QStringLiteral("Alle"));
}

TEST_F(ViewOptionsTest, TheSelectedRowStaysSelectedAndInViewAcrossFilterChanges) {
  // Hosts alternate, so either filter shows exactly half of the rows. Each message is the row's
  // number, which identifies a row wherever a filter moves it: message 250 is list row 250 but
  // shown row 125 under "even".
  for (int i = 0; i < 300; ++i) Add(i % 2 == 0 ? "even" : "odd", slNotice, std::to_string(i));
  View().setCurrentIndex(View().model()->index(250, 0));
  window->Action_Filter->trigger();
  Bar().SearchField->setText(QStringLiteral("even"));
  ASSERT_EQ(RowCount(), 150);
  const auto selectedMessage = [&] {
    // Gives an empty string for no selected row and also for several, so a selection that has
    // spread fails the comparison too.
    const QModelIndexList rows = View().selectionModel()->selectedRows(6);
    return rows.size() == 1 ? rows.front().data().toString() : QString();
  };
  EXPECT_EQ(selectedMessage(), QStringLiteral("250"));
  const QModelIndex selected = View().selectionModel()->selectedRows().front();
  EXPECT_TRUE(View().viewport()->rect().intersects(View().visualRect(selected)));

  // Hidden by the next filter, selected again once a later one shows it.
  Bar().SearchField->setText(QStringLiteral("odd"));
  // Nothing may be selected now; the selection must not slip to a neighbouring row.
  EXPECT_EQ(selectedMessage(), QString());
  QTest::keyClick(Bar().SearchField, Qt::Key_Escape);
  EXPECT_EQ(RowCount(), 300);
  EXPECT_EQ(selectedMessage(), QStringLiteral("250"));
}

// Lowering the limit so far that most rows leave resets the list; a
// selected row that stays is still selected, with and without a filter.
TEST_F(ViewOptionsTest, TheSelectedRowStaysSelectedWhenALowerLimitTakesMostRows) {
  for (const char* filter : {"", "even"}) {
    SCOPED_TRACE(filter);
    // Each pass starts from an empty list with the limit back at 1000, since the pass before
    // lowered it to 400.
    window->Messages->Clear();
    window->Messages->SetMaxMsg(1000);
    for (int i = 0; i < 1000; ++i) Add(i % 2 == 0 ? "even" : "odd", slNotice, std::to_string(i));
    if (*filter != '\0') {
      window->Action_Filter->trigger();
      Bar().SearchField->setText(QString::fromLatin1(filter));
    }
    // Under "even" the message 900 has 450 even numbers before it, so it is shown row 450.
    const QModelIndex row900 = View().model()->index(*filter != '\0' ? 450 : 900, 6);
    ASSERT_EQ(row900.data().toString(), QStringLiteral("900"));
    View().setCurrentIndex(row900);
    // The oldest rows leave: of 1000, the 400 that stay are 600 to 999, so 900 is among them.
    window->Messages->SetMaxMsg(400);
    window->Messages->TrimList();
    EXPECT_EQ(window->Messages->Model()->RowCount(), 400u);
    EXPECT_TRUE(WaitFor([&] {
      const QModelIndexList selected = View().selectionModel()->selectedRows(6);
      return selected.size() == 1 && selected.front().data().toString() == QStringLiteral("900");
    }));
    QTest::keyClick(Bar().SearchField, Qt::Key_Escape);
  }
}

TEST_F(ViewOptionsTest, UrgentSeveritiesHaveReadableColoursInLightAndDarkPalettes) {
  for (const QPalette& palette : {LightPalette(), DarkPalette()}) {
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    // Counts through the severities by number, from the most urgent to the least.
    for (int severity = slEmergency; severity <= slDebug; ++severity) {
      SCOPED_TRACE(testing::Message() << (dark ? "dark " : "light ") << severity);
      const std::optional<TRowColours> colours = SeverityColours(severity, palette);
      // Only warnings and anything more urgent have colours of their own. The others fall back to
      // the palette, whose text is held to the same contrast below.
      EXPECT_EQ(colours.has_value(), severity <= slWarning);
      const QColor text = colours ? colours->Text : palette.color(QPalette::Text);
      const QColor background = colours ? colours->Background : palette.color(QPalette::Base);
      EXPECT_GE(ContrastRatio(text, background), 4.5);
      if (colours) {
        EXPECT_NE(background, palette.color(QPalette::Base));
      }
    }
  }
  // Pins the measure itself to a known value; without this, a ContrastRatio that returned too much
  // would let unreadable colours through above.
  EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
}

TEST_F(ViewOptionsTest, RowsAreColouredBySeverityUnlessSelectedOrSwitchedOff) {
  Add("a", slError, "error");
  Add("b", slNotice, "notice");
  Add("c", slCritical, "critical");
  // Rows are laid out some time after they are added; painting read before that would show no
  // cells.
  ASSERT_TRUE(WaitFor([&] { return View().visualRect(View().model()->index(2, 0)).isValid(); }));
  const QPalette& palette = View().palette();
  const auto backgroundOf = [&](int row) {
    const QImage picture = View().viewport()->grab().toImage();
    const QRect cell = View().visualRect(View().model()->index(row, 3));
    return QColor(picture.pixel(cell.right() - 2, cell.center().y()));
  };
  EXPECT_EQ(backgroundOf(0), SeverityColours(slError, palette)->Background);
  EXPECT_EQ(backgroundOf(1), palette.color(QPalette::Base));
  EXPECT_EQ(backgroundOf(2), SeverityColours(slCritical, palette)->Background);
  // The severity column always names it in words.
  EXPECT_EQ(Cell(0, 5), QStringLiteral("Error: error conditions"));

  View().setCurrentIndex(View().model()->index(0, 0));
  // The selection's highlight must win over the severity colour, or the user could not see which
  // row is selected.
  EXPECT_NE(backgroundOf(0), SeverityColours(slError, palette)->Background);

  window->Action_Colours->trigger();
  EXPECT_FALSE(window->Action_Colours->isChecked());
  // Row 2 is read because row 0 is still selected and would show the highlight instead.
  EXPECT_EQ(backgroundOf(2), palette.color(QPalette::Base));
}

TEST_F(ViewOptionsTest, SeverityColoursAreRedOrAmberDistinctAndReadable) {
  for (const QPalette& palette : {LightPalette(), DarkPalette()}) {
    const bool dark = palette.color(QPalette::Base).lightness() < 128;
    SCOPED_TRACE(dark ? "dark" : "light");
    const auto background = [&](int severity) {
      // A severity without colours gives a default value instead of reading an empty optional; two
      // such would be equal and fail the comparisons below.
      return SeverityColours(severity, palette).value_or(TRowColours{}).Background;
    };
    const std::array<QColor, 3> kinds{background(slCritical), background(slError),
                                      background(slWarning)};
    EXPECT_NE(kinds[0], kinds[1]);
    EXPECT_NE(kinds[1], kinds[2]);
    EXPECT_NE(kinds[0], kinds[2]);
    for (int severity = slEmergency; severity <= slDebug; ++severity) {
      SCOPED_TRACE(severity);
      const std::optional<TRowColours> colours = SeverityColours(severity, palette);
      const QColor text = colours ? colours->Text : palette.color(QPalette::Text);
      const QColor base = colours ? colours->Background : palette.color(QPalette::Base);
      EXPECT_GE(Contrast(text, base), 4.5);
      // Written as "not this severity, or the right colour": from error upwards the background
      // must be red, and for a warning, in the next line, amber.
      EXPECT_TRUE(severity > slError || IsRed(base)) << base.name().toStdString();
      EXPECT_TRUE(severity != slWarning || IsAmber(base)) << base.name().toStdString();
      // In the light palette, anything more urgent than an error must also be darker than it.
      if (severity < slError && !dark) {
        EXPECT_LT(RelativeLuminance(base), RelativeLuminance(background(slError)));
      }
    }
  }
}

TEST_F(ViewOptionsTest, ASelectedRowShowsThePalettesHighlight) {
  Add("a", slError, "error");
  ASSERT_TRUE(WaitFor([&] { return View().visualRect(View().model()->index(0, 0)).isValid(); }));
  View().setCurrentIndex(View().model()->index(0, 0));
  // A palette holds a highlight for each colour group, and whether the window is active depends on
  // the desktop the test runs on.
  const QPalette::ColorGroup group =
      View().isActiveWindow() ? QPalette::Active : QPalette::Inactive;
  EXPECT_EQ(BackgroundOf(0), View().palette().color(group, QPalette::Highlight));
}

// Under a filter the shown row differs from the list row of the same number;
// each shown row takes the colour of its own severity.
TEST_F(ViewOptionsTest, FilteredRowsAreColouredByTheirOwnSeverity) {
  // This row is hidden by the filter and shifts the others: shown row 0 is list row 1. A colour
  // looked up by the shown number would give the error row that of a notice, which is none.
  Add("x", slNotice, "hidden");
  const std::array<TIdSyslogSeverity, 4> shown{slError, slWarning, slNotice, slCritical};
  for (const TIdSyslogSeverity severity : shown) Add("x", severity, "shown");
  window->Action_Filter->trigger();
  Bar().SearchField->setText(QStringLiteral("shown"));
  ASSERT_EQ(RowCount(), 4);
  ASSERT_TRUE(WaitFor([&] { return View().visualRect(View().model()->index(3, 0)).isValid(); }));
  const QPalette& palette = View().palette();
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    const TIdSyslogSeverity severity = shown[static_cast<std::size_t>(row)];
    EXPECT_EQ(Cell(row, 5), QString::fromLatin1(SeverityText(severity)));
    const std::optional<TRowColours> colours = SeverityColours(severity, palette);
    EXPECT_EQ(BackgroundOf(row), colours ? colours->Background : palette.color(QPalette::Base));
  }
}

TEST_F(ViewOptionsTest, FollowingTurnsOffOnScrollingUpAndOnAgainAtTheEnd) {
  // High enough that no row leaves during the test; rows dropped at the top would change the
  // scroll range the checks rely on.
  window->Messages->SetMaxMsg(100000);
  const auto addRows = [&](int count) {
    for (int i = 0; i < count; ++i) Add("h", slNotice, "row");
  };
  // The view lays new rows out later; following scrolls once it has, so the
  // range growing is the moment the view would move.
  const auto addRowsAndWaitForTheLayout = [&](int count) {
    // Read before the rows are added, so that growth beyond it shows that the layout has taken
    // them in.
    const int maximum = Scroll().maximum();
    addRows(count);
    EXPECT_TRUE(WaitFor([&] { return Scroll().maximum() > maximum; }));
    QApplication::processEvents();
  };
  addRows(500);
  ASSERT_TRUE(WaitFor([&] { return Scroll().maximum() > 0; }));
  const int before = Scroll().value();
  addRowsAndWaitForTheLayout(10);
  EXPECT_EQ(Scroll().value(), before);  // off: the view stays where it was

  // A wheel turn, a key and the scroll bar's own page step reach the view by different routes;
  // each must switch following off by itself.
  const std::function<void()> scrollUps[] = {
      [&] {
        // A positive vertical angle turns the wheel away from the user, which scrolls up.
        QWheelEvent wheel(QPointF(20, 20), View().viewport()->mapToGlobal(QPointF(20, 20)),
                          QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(View().viewport(), &wheel);
      },
      [&] { QTest::keyClick(&View(), Qt::Key_PageUp); },
      [&] { Scroll().triggerAction(QAbstractSlider::SliderPageStepSub); },
  };
  for (std::size_t way = 0; way < std::size(scrollUps); ++way) {
    SCOPED_TRACE(way);
    // Following is off at this point in each pass: at first by default, later because the pass
    // before ended by switching it off. The trigger therefore switches it on.
    window->Action_Follow->trigger();
    ASSERT_TRUE(window->Action_Follow->isChecked());
    addRows(20);
    ASSERT_TRUE(WaitFor([&] { return Scroll().value() == Scroll().maximum(); }));
    View().setFocus();
    scrollUps[way]();
    EXPECT_LT(Scroll().value(), Scroll().maximum());
    EXPECT_FALSE(window->Action_Follow->isChecked());
    // More rows arrive while the user reads further up, and must not pull the view down.
    addRowsAndWaitForTheLayout(5);
    EXPECT_LT(Scroll().value(), Scroll().maximum());

    // Here scrolling had switched following off, so reaching the end switches it on again.
    QTest::keyClick(&View(), Qt::Key_End);
    EXPECT_TRUE(WaitFor([&] { return window->Action_Follow->isChecked(); }));
    window->Action_Follow->trigger();  // off by the user: the end does not turn it on
    // Leaves the end and comes back, because setting a scroll bar to the value it already has
    // signals nothing and would prove nothing.
    Scroll().setValue(0);
    Scroll().setValue(Scroll().maximum());
    EXPECT_FALSE(window->Action_Follow->isChecked());
  }
}
