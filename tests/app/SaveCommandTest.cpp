// "Speichern unter...": the save dialog, the written file, the messages, and
// reception paused while writing.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FilterBar.h"
#include "HeldPort.h"
#include "IdSysLogServer.h"
#include "MessageList.h"
#include "ModalAnswer.h"
#include "PackedBatch.h"
#include "SaveDialog.h"
#include "StatusBar.h"
#include "SyslogFilterModel.h"
#include "TestRow.h"
#include "WindowTest.h"

namespace {

const QString kSuccess = QStringLiteral("Datei erfolgreich gespeichert!");
// Ends in CR LF like each row after it. A save of an empty list writes just this line.
const std::string kCsvHeader = "Datum,Peer,Hostname,Priority,Facility,Severity,Message\r\n";

// Answers the modal windows that open one after the other, in order; each
// answer is armed when the one before it acts.
class ModalSequence {
 public:
  explicit ModalSequence(std::vector<ModalAnswer::Action> actions) : actions_(std::move(actions)) {
    ArmNext();
    // A window left unanswered would hold the test forever: fail and close it.
    waited_.start();
    // Looks every 100 ms, also inside the event loop of an open modal window, and stops itself
    // once all actions are answered. The patience counts from construction for the whole sequence,
    // not for each window. Capturing `this` works because the timer is a member and its connection
    // ends with it.
    QObject::connect(&watchdog_, &QTimer::timeout, [this] {
      if (AnsweredCount() == actions_.size()) {
        watchdog_.stop();
      } else if (waited_.elapsed() > kPatienceMs && QApplication::activeModalWidget()) {
        ADD_FAILURE() << "a modal window was left open";
        QApplication::activeModalWidget()->close();
      }
    });
    watchdog_.start(100);
  }
  // `at` throws for an answer that was never armed, so the tests assert AnsweredCount() before
  // they look at a title or text.
  const ModalAnswer& operator[](std::size_t index) const { return *answers_.at(index); }
  // Counts only armed answers, so it reaches the number of actions only when the last window has
  // been answered too.
  std::size_t AnsweredCount() const {
    std::size_t count = 0;
    for (const auto& answer : answers_) count += answer->Answered() ? 1 : 0;
    return count;
  }

 private:
  void ArmNext() {
    const std::size_t index = answers_.size();
    if (index == actions_.size()) return;
    // The index is captured by value, tying each answer to its own action. The callback itself
    // appends to the vector, which may move its elements; the unique_ptr keeps the running
    // ModalAnswer at its address.
    answers_.push_back(std::make_unique<ModalAnswer>([this, index](QWidget* modal) {
      // Armed first: acting may open the next window at once (a question
      // shown from inside the dialog's accept).
      ArmNext();
      actions_[index](modal);
    }));
  }

  static constexpr int kPatienceMs = 30000;
  std::vector<ModalAnswer::Action> actions_;
  std::vector<std::unique_ptr<ModalAnswer>> answers_;
  QElapsedTimer waited_;
  QTimer watchdog_;
};

// Enters `name` in the dialog's name field, as typing does. (selectFile leaves
// the field alone while it has the focus.)
void Type(QWidget* dialog, const QString& name) {
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  // A failed ASSERT in a helper leaves only the helper; the calling test goes on and fails at its
  // own checks.
  ASSERT_NE(field, nullptr);
  field->setText(name);
}

// Chooses `path` with file type `fileType` (1..3) in the save dialog and accepts.
ModalAnswer::Action Choose(const QString& path, int fileType) {
  // The action runs after Choose has returned, when the dialog opens, so it keeps copies of both
  // arguments.
  return [path, fileType](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // File types count from 1 and the array from 0: type 2 takes SaveFileTypes[1].
    dialog->selectNameFilter(QString::fromLatin1(SaveFileTypes[fileType - 1]));
    Type(dialog, path);
    // QFileDialog::accept is protected, so it is called by name through the meta-object. A
    // question that it opens runs inside this call.
    QMetaObject::invokeMethod(dialog, "accept");
  };
}

ModalAnswer::Action PressOk() { return ModalAnswer::ClickButton(QStringLiteral("OK")); }

// Answers the dialog's own question before replacing a file with yes.
ModalAnswer::Action ReplaceYes() {
  // Looks the button up as a standard button, so the language of its label does not matter.
  return [](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::Yes)->click();
  };
}

// 30,000 rows: row `i` has the message "m<i>" from the host "h<i % 7>".
std::deque<TSyslogRow> NumberedRows() {
  std::deque<TSyslogRow> rows;
  for (int i = 0; i < 30000; ++i) {
    rows.push_back(
        TestRow({.Host = "h" + std::to_string(i % 7), .Message = "m" + std::to_string(i)}));
  }
  return rows;
}

// Each test gets a new fixture and with it an empty folder of its own, so the checks on the number
// of files see only what that test wrote.
class SaveCommandTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Open();
  }

  QString PathOf(const QString& name) const { return dir_.filePath(name); }

  static std::string ReadFile(const QString& path) {
    QFile file(path);
    // An unreadable file yields a text naming its path, so that a comparison fails with the reason
    // instead of passing for an empty file.
    if (!file.open(QIODevice::ReadOnly)) return "(cannot read " + path.toStdString() + ")";
    return file.readAll().toStdString();
  }

  // The first message contains a comma and so needs quotes in CSV; the second does not. The
  // priorities split into facility times 8 plus severity: 13 is 1 * 8 + 5 and 165 is 20 * 8 + 5.
  void ReceiveTwo() {
    Send("<13>Oct 11 22:14:15 mymachine su: first, with a comma");
    Send("<165>Oct 11 22:14:16 other app: second");
    ASSERT_TRUE(WaitForCount(2));
  }

  // The bytes of the list's row `row`, column `column`.
  std::string Text(std::size_t row, int column) const {
    // Asks the full list, not the filtered one, so row numbers stay the same whatever filter is in
    // force.
    return window->Messages->Model()->Text(row, column);
  }

  // Runs the command; returns when it has ended.
  void Save() { window->Action_Save->trigger(); }

  QTemporaryDir dir_;
};

TEST_F(SaveCommandTest, WritesTheListInTheFormatOfTheFileTypeUnderTheCompletedName) {
  ReceiveTwo();
  // `entered` is the typed name and `written` the one expected on disk: "list" becomes list.csv
  // with type 1 and list.txt with type 2, while a name that already has an extension or ends in a
  // dot is kept.
  struct Case {
    const char* entered;
    int fileType;
    const char* written;
    bool csv;
  } const cases[] = {
      {"list", 1, "list.csv", true},
      {"list", 2, "list.txt", false},
      {"all", 3, "all.txt", false},
      {"named.txt", 1, "named.txt", true},  // the type decides the format
      {"dotted.", 2, "dotted.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entered);
    ModalSequence answers({Choose(PathOf(QString::fromLatin1(c.entered)), c.fileType), PressOk()});
    Save();
    ASSERT_EQ(answers.AnsweredCount(), 2u);
    EXPECT_EQ(answers[1].Title(), QStringLiteral("Information"));
    EXPECT_EQ(answers[1].Text(), kSuccess);

    const std::string text = ReadFile(PathOf(QString::fromLatin1(c.written)));
    if (c.csv) {
      std::string expected = kCsvHeader;
      for (std::size_t row = 0; row < 2; ++row) {
        expected += Text(row, 0) + "," + Text(row, 1) + "," + Text(row, 2) + "," + Text(row, 3) +
                    "," + Text(row, 4) + "," + Text(row, 5) + ",";
        // Only the message of row 0 holds a comma, so only this field is expected in quotes.
        expected += row == 0 ? "\"su: first, with a comma\"\r\n" : Text(row, 6) + "\r\n";
      }
      EXPECT_EQ(text, expected);
    } else {
      // "Peer" starts at character 40, which is the width of the first column. The header ends at
      // 280, and after the two characters of its line end the first row begins at 282.
      EXPECT_EQ(text.substr(0, 45), "Datum                                   Peer ");
      EXPECT_EQ(text.substr(280, 2), "\r\n");
      EXPECT_EQ(text.substr(282, Text(0, 0).size()), Text(0, 0));
      EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
  }
  // The five cases have five different names, so none replaced the file of another and no question
  // about replacing came up.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 5);
}

TEST_F(SaveCommandTest, CancellingWritesNothingShowsNothingAndChangesNothing) {
  ReceiveTwo();
  const QString workingDir = QDir::currentPath();
  ModalAnswer dialog(ModalAnswer::Reject());
  Save();
  ASSERT_TRUE(dialog.Answered());
  EXPECT_EQ(dialog.Title(), QStringLiteral("Speichern unter..."));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(QDir(dir_.path()).isEmpty());
  EXPECT_TRUE(window->IdSyslogServer->Active());
  EXPECT_EQ(QDir::currentPath(), workingDir);
}

TEST_F(SaveCommandTest, DialogIsASaveDialogThatRemembersTheLastAcceptedNameAndType) {
  QFileDialog* dialog = window->SaveDialog;
  // Read inside the first action, before Choose changes the type; after the save the dialog would
  // already report the text type.
  QStringList firstFilters;
  QString firstFilter;
  ModalSequence first({[&](QWidget* modal) {
                         firstFilters = dialog->nameFilters();
                         firstFilter = dialog->selectedNameFilter();
                         EXPECT_EQ(modal, dialog);
                         Choose(PathOf(QStringLiteral("kept")), 2)(modal);
                       },
                       PressOk()});
  Save();
  ASSERT_EQ(first.AnsweredCount(), 2u);
  EXPECT_EQ(firstFilters,
            QStringList({QStringLiteral("CSV-Datei (*.csv)"), QStringLiteral("Text-Datei (*.txt)"),
                         QStringLiteral("Alle Dateien (*.*)")}));
  EXPECT_EQ(firstFilter, QStringLiteral("CSV-Datei (*.csv)"));
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
  EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_TRUE(dialog->isSizeGripEnabled());
  EXPECT_TRUE(QFile::exists(PathOf(QStringLiteral("kept.txt"))));

  // A cancelled opening that changed both leaves the accepted ones in force.
  for (int opening = 0; opening < 2; ++opening) {
    // The first opening would show the accepted values even if cancelling kept changes. Only the
    // second, after the first has changed both and been rejected, tells the difference.
    SCOPED_TRACE(opening);
    QString shownFilter;
    QStringList shownFiles;
    ModalAnswer again([&](QWidget* modal) {
      // The state on opening is read first, because the lines below overwrite both the type and
      // the name.
      shownFilter = dialog->selectedNameFilter();
      shownFiles = dialog->selectedFiles();
      dialog->selectNameFilter(QStringLiteral("Alle Dateien (*.*)"));
      Type(dialog, PathOf(QStringLiteral("other")));
      ModalAnswer::Reject()(modal);
    });
    Save();
    ASSERT_TRUE(again.Answered());
    EXPECT_EQ(shownFilter, QStringLiteral("Text-Datei (*.txt)"));
    // The dialog keeps the name as it was entered, "kept", although the file was written as
    // kept.txt.
    EXPECT_EQ(shownFiles, QStringList{PathOf(QStringLiteral("kept"))});
  }
}

TEST_F(SaveCommandTest, ReceptionIsPausedWhileSavingAndReturnsToItsStateAfterTheMessage) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    // Toggles only when needed: the first round leaves reception on, so the second has to switch
    // it off before saving.
    if (window->IdSyslogServer->Active() != on) window->Action_Active->trigger();
    const QString panel = Panel(0);
    // Both start as true, so the checks for false cannot succeed unless the second action really
    // ran and looked.
    bool activeDuringMessage = true;
    bool busyDuringMessage = true;
    ModalSequence answers(
        {Choose(PathOf(on ? QStringLiteral("on") : QStringLiteral("off")), 1), [&](QWidget* box) {
           activeDuringMessage = window->IdSyslogServer->Active();
           busyDuringMessage = window->cursor().shape() == Qt::WaitCursor;
           PressOk()(box);
         }});
    Save();
    ASSERT_EQ(answers.AnsweredCount(), 2u);
    EXPECT_FALSE(activeDuringMessage);
    EXPECT_FALSE(busyDuringMessage);
    EXPECT_EQ(window->IdSyslogServer->Active(), on);
    EXPECT_EQ(window->Action_Active->isChecked(), on);
    EXPECT_EQ(Panel(0), panel);
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  }
}

TEST_F(SaveCommandTest, FileThatCannotBeCreatedGivesTheTwoLineErrorWithTheCompletedName) {
  // A folder where the completed name should go: fails for root as well.
  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("blocked.csv")));
  // Starts as false, the opposite of the expected value, so that an action that never ran is
  // noticed.
  bool activeDuringMessage = false;
  // The dialog sees "blocked", which does not exist. The clash with the folder arises only once
  // the name is completed to blocked.csv, so the error comes from creating the file.
  ModalSequence answers({Choose(PathOf(QStringLiteral("blocked")), 1), [&](QWidget* box) {
                           activeDuringMessage = window->IdSyslogServer->Active();
                           PressOk()(box);
                         }});
  Save();
  ASSERT_EQ(answers.AnsweredCount(), 2u);
  EXPECT_EQ(answers[1].Title(), QStringLiteral("Fehler"));
  EXPECT_EQ(answers[1].Icon(), QMessageBox::Critical);
  EXPECT_EQ(answers[1].Buttons(), QStringList{QStringLiteral("OK")});
  EXPECT_EQ(answers[1].Text(), QStringLiteral("Fehler beim Anlegen der Datei \"") +
                                   PathOf(QStringLiteral("blocked.csv")) +
                                   QStringLiteral("\".\rVorgang abgebrochen!"));
  EXPECT_TRUE(activeDuringMessage);  // reception untouched on that path
  EXPECT_TRUE(window->IdSyslogServer->Active());
}

TEST_F(SaveCommandTest, FailedWriteIsAnErrorNamingTheFileNotASuccess) {
  // On Linux this device can be opened for writing, but each write fails as on a full disk. That
  // gives a failure after the file was successfully opened.
  if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
  const QString full = PathOf(QStringLiteral("full.csv"));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), full));
  // The link already exists under the chosen name, so the question about replacing comes between
  // the dialog and the error.
  ModalSequence answers({Choose(full, 1), ReplaceYes(), PressOk()});
  Save();
  ASSERT_EQ(answers.AnsweredCount(), 3u);
  EXPECT_EQ(answers[2].Title(), QStringLiteral("Fehler"));
  EXPECT_EQ(answers[2].Text(), QStringLiteral("Fehler beim Schreiben der Datei \"") + full +
                                   QStringLiteral("\".\rDie Datei ist unvollständig."));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // no success message after it
  EXPECT_TRUE(window->IdSyslogServer->Active());
}

TEST_F(SaveCommandTest, ReceptionThatCannotSwitchBackOnGoesToTheErrorReport) {
  // Declared outside the action so that the port stays held after the message closes, when
  // reception tries to bind it again.
  std::unique_ptr<HeldPort> taken;
  ModalSequence answers({Choose(PathOf(QStringLiteral("list")), 1),
                         [&](QWidget* box) {
                           // Works only at this moment: reception is paused while the success
                           // message is open, so the port is free to take.
                           taken = std::make_unique<HeldPort>(PortToHold{.port = BoundPort()});
                           PressOk()(box);
                         },
                         PressOk()});
  Save();
  ASSERT_EQ(answers.AnsweredCount(), 3u);
  ASSERT_EQ(taken->Port(), BoundPort());
  EXPECT_EQ(answers[2].Title(), QGuiApplication::applicationDisplayName());
  EXPECT_EQ(answers[2].Icon(), QMessageBox::Critical);
  EXPECT_FALSE(window->IdSyslogServer->Active());
  // The command stays checked although the server is off, so its check mark alone does not tell
  // whether messages are being received.
  EXPECT_TRUE(window->Action_Active->isChecked());
  EXPECT_EQ(Panel(0), QStringLiteral("Server inaktiv"));
}

TEST_F(SaveCommandTest, NameInAMissingFolderIsRefusedAndTheDialogOpensAgain) {
  const QString missing = PathOf(QStringLiteral("missing/list"));
  // Three windows follow one another: the dialog accepts the typed path, a message refuses it, and
  // the dialog is there again to be cancelled.
  ModalSequence answers({[&](QWidget* modal) {
                           // Typed: the dialog cannot select a file in a missing folder.
                           auto* name =
                               modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                           ASSERT_NE(name, nullptr);
                           name->setText(missing);
                           QMetaObject::invokeMethod(modal, "accept");
                         },
                         PressOk(), ModalAnswer::Reject()});
  Save();
  ASSERT_EQ(answers.AnsweredCount(), 3u);
  EXPECT_EQ(answers[1].Title(), QStringLiteral("Fehler"));
  EXPECT_TRUE(answers[1].Text().contains(PathOf(QStringLiteral("missing"))));
  EXPECT_EQ(answers[2].Title(), QStringLiteral("Speichern unter..."));
  EXPECT_TRUE(QDir(dir_.path()).isEmpty());
}

TEST_F(SaveCommandTest, CompletedNameOfAnExistingFileIsReplacedOnlyAfterAsking) {
  const QString existing = PathOf(QStringLiteral("old.csv"));
  {
    // The inner scope closes the file, so its content is on disk before the save command looks at
    // it.
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
  }
  // "old" itself does not exist, only old.csv does, so the question has to be about the completed
  // name. The ampersand in the label marks the shortcut key and belongs to the button's text.
  ModalSequence no({Choose(PathOf(QStringLiteral("old")), 1),
                    ModalAnswer::ClickButton(QStringLiteral("&Nein"))});
  Save();
  ASSERT_EQ(no.AnsweredCount(), 2u);
  EXPECT_EQ(no[1].Title(), QStringLiteral("Bestätigung"));
  EXPECT_TRUE(no[1].Text().contains(existing));
  EXPECT_EQ(ReadFile(existing), "keep me");

  ModalSequence yes({Choose(PathOf(QStringLiteral("old")), 1),
                     ModalAnswer::ClickButton(QStringLiteral("&Ja")), PressOk()});
  Save();
  ASSERT_EQ(yes.AnsweredCount(), 3u);
  // Nothing was received in this test, so the new content is the header alone and "keep me" is
  // gone.
  EXPECT_EQ(ReadFile(existing), kCsvHeader);
}

TEST_F(SaveCommandTest, WithAFilterInForceWritesTheRowsShownAndOnlyThose) {
  window->Messages->Model()->AppendBatch(Packed(NumberedRows()), 100000);
  window->Action_Filter->trigger();
  // Saved at once, whether or not all rows have been tested yet.
  window->FilterBar->SearchField->setText(QStringLiteral("H3"));
  ModalSequence answers({Choose(PathOf(QStringLiteral("shown")), 1), PressOk()});
  Save();
  ASSERT_EQ(answers.AnsweredCount(), 2u);

  std::string expected = kCsvHeader;
  int shown = 0;
  for (std::size_t row = 0; row < window->Messages->Model()->RowCount(); ++row) {
    if (Text(row, 2) != "h3") continue;
    ++shown;
    for (int column = 0; column < 7; ++column) {
      // Fields are joined without quotes, which fits only as long as no text of these rows needs
      // them.
      expected += (column > 0 ? "," : "") + Text(row, column);
    }
    expected += "\r\n";
  }
  EXPECT_EQ(RowCount(), shown);
  EXPECT_EQ(ReadFile(PathOf(QStringLiteral("shown.csv"))), expected);
}

// Each look of the filter at its clock takes a millisecond: a step tests a
// few thousand rows, whatever the machine.
void SlowClockOf(TSyslogFilterModel& model) {
  // Each call returns the current time and then advances it: 1 h, 1 h + 1 ms, 1 h + 2 ms. The
  // shared pointer keeps the time alive after this function returns, and copies of the clock
  // advance the same time.
  auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::hours(1));
  model.SetClock([now] { return std::exchange(*now, *now + std::chrono::milliseconds(1)); });
}

TEST_F(SaveCommandTest, ASaveWhileTheFilterIsStillTestedWritesEveryRowThatPasses) {
  // `passes` decides from the row number alone, independent of the filter. The expression lets
  // through m15 and m105, m115 up to m195, 11 rows in all.
  struct Case {
    const char* file;
    const char* text;
    bool expression;
    // Whether the row numbered `i` (message "m<i>", host "h<i % 7>") passes.
    std::function<bool(int)> passes;
  } const cases[] = {
      {"plain", "H3", false, [](int i) { return i % 7 == 3; }},
      {"expression", "^m1[0-9]?5$", true,
       [](int i) { return i == 15 || (i >= 105 && i <= 195 && i % 10 == 5); }},
  };
  window->Messages->Model()->AppendBatch(Packed(NumberedRows()), 100000);
  SlowClockOf(*window->ShownMessages);
  window->Action_Filter->trigger();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    window->FilterBar->RegularExpressionBox->setChecked(c.expression);
    window->FilterBar->SearchField->setText(QString::fromLatin1(c.text));
    // Without these two checks a filter that had finished early would let the test pass without
    // ever saving in the middle of testing.
    ASSERT_TRUE(window->ShownMessages->Testing());
    ASSERT_LT(window->ShownMessages->TestedShare(), 1.0);
    ModalSequence answers({Choose(PathOf(QString::fromLatin1(c.file)), 1), PressOk()});
    Save();
    ASSERT_EQ(answers.AnsweredCount(), 2u);

    std::string expected = kCsvHeader;
    int shown = 0;
    for (int i = 0; i < 30000; ++i) {
      if (!c.passes(i)) continue;
      ++shown;
      // The limit of 100000 is above the 30000 rows, so none has left the front and row `i` of the
      // list is still the one numbered `i`.
      const auto row = static_cast<std::size_t>(i);
      for (int column = 0; column < 7; ++column) {
        expected += (column > 0 ? "," : "") + Text(row, column);
      }
      expected += "\r\n";
    }
    // After the save the window shows all passing rows too, not just those found before it
    // started.
    EXPECT_EQ(RowCount(), shown);
    EXPECT_EQ(ReadFile(PathOf(QString::fromLatin1(c.file) + QStringLiteral(".csv"))), expected);
  }
}

}  // namespace
