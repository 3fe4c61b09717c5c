/*
 * Checks the title, text, icon, buttons and result of the error, information and confirmation
 * boxes. Each test passes one function that opens the box and one that answers it to a shared
 * helper, which arms the answer first and returns a description of the box once it has closed. The
 * results of the confirmation come back through variables that the opening lambda captures.
 */
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "MessageBoxes.h"
#include "ModalAnswer.h"

namespace {

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  QString defaultButton;
};

// Opens a box with `open`, describes it and answers it with `answer`.
SeenBox OpenAndAnswer(const std::function<void()>& open,
                      const std::function<void(QWidget*)>& answer) {
  // Has to exist before `open` runs, since `open` comes back only after the box has been answered.
  // What it noted about the box is read afterwards.
  ModalAnswer modal(answer);
  open();
  return {modal.Title(), modal.Text(), modal.Icon(), modal.Buttons(), modal.DefaultButton()};
}

// ClickButton only builds the answering function; the second pair of parentheses runs it on the
// box.
void PressOk(QWidget* box) { ModalAnswer::ClickButton(QStringLiteral("OK"))(box); }

}  // namespace

TEST(MessageBoxesTest, ErrorAndInformationBoxesHaveTheirTitleIconAndSingleOkButton) {
  const struct {
    // Both functions share one signature, so a plain function pointer is enough to run them
    // through the same checks.
    void (*show)(QWidget*, const QString&);
    const char16_t* title;
    QMessageBox::Icon icon;
  } cases[] = {
      {ShowErrorBox, u"Fehler", QMessageBox::Critical},
      {ShowInformationBox, u"Information", QMessageBox::Information},
  };
  for (const auto& c : cases) {
    const QString title = QString::fromUtf16(c.title);
    SCOPED_TRACE(title.toStdString());
    const SeenBox seen =
        OpenAndAnswer([&] { c.show(nullptr, QStringLiteral("Etwas ging schief")); }, PressOk);
    EXPECT_EQ(seen.title, title);
    EXPECT_EQ(seen.text, QStringLiteral("Etwas ging schief"));
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
  }
}

TEST(MessageBoxesTest, ConfirmationAsksWithJaAsDefaultAndNein) {
  bool answer = false;
  const SeenBox seen =
      OpenAndAnswer([&] { answer = AskConfirmation(nullptr, QStringLiteral("Wirklich?")); },
                    ModalAnswer::ClickButton(QStringLiteral("&Ja")));
  EXPECT_EQ(seen.title, QStringLiteral("Bestätigung"));
  EXPECT_EQ(seen.text, QStringLiteral("Wirklich?"));
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein")}));
  EXPECT_EQ(seen.defaultButton, QStringLiteral("&Ja"));
  EXPECT_TRUE(answer);
}

TEST(MessageBoxesTest, ConfirmationIsTrueOnlyForJa) {
  const struct {
    const char* how;
    std::function<void(QWidget*)> answer;
    bool expected;
  } cases[] = {
      {"click Ja", ModalAnswer::ClickButton(QStringLiteral("&Ja")), true},
      {"Enter takes the default", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }, true},
      {"click Nein", ModalAnswer::ClickButton(QStringLiteral("&Nein")), false},
      {"Escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
      {"close the box", [](QWidget* box) { box->close(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // Starts as the opposite of the expected result, so a call that never delivers an answer
    // cannot pass by chance.
    bool answer = !c.expected;
    OpenAndAnswer([&] { answer = AskConfirmation(nullptr, QStringLiteral("Wirklich?")); },
                  c.answer);
    EXPECT_EQ(answer, c.expected);
  }
}

TEST(MessageBoxesTest, LoneCarriageReturnShowsAsLineBreakAndTheExactTextStays) {
  // Holds a lone carriage return and a CR LF pair. Only the lone one is turned into a line feed
  // for display; the pair stays as it is.
  const QString text =
      QStringLiteral("Fehler bei der Übernahme der Daten!\rSocket Error # 13\r\nx");
  QString shown;
  const SeenBox seen = OpenAndAnswer([&] { ShowErrorBox(nullptr, text); },
                                     [&](QWidget* box) {
                                       // Read from the live box, because the description returned
                                       // by the helper carries the caller's exact text instead of
                                       // the displayed one.
                                       shown = qobject_cast<QMessageBox*>(box)->text();
                                       PressOk(box);
                                     });
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(shown, QStringLiteral("Fehler bei der Übernahme der Daten!\nSocket Error # 13\r\nx"));
}
