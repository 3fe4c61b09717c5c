/*
 * Checks that exceptions thrown in event handlers, guarded slots and worker threads end up as an
 * error box and leave the program running. Each test arms an answer, provokes an exception and
 * spins the event loop until the fixture has counted the report. The answer copies the box's
 * contents into the fixture before it clicks OK, so the tests can compare them after the box has
 * gone.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include "ErrorReport.h"
#include "Exception.h"
#include "GuardedApplication.h"
#include "ModalAnswer.h"
#include "WaitFor.h"

namespace {

struct Report {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
};

// Sets the program's title for the test, records the next report and closes it.
class ErrorReportTest : public ::testing::Test {
 protected:
  // The display name belongs to the whole application, so the old one is kept and put back in
  // TearDown.
  void SetUp() override {
    oldTitle = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Venkaro's Syslog-Server Demo"));
  }
  void TearDown() override { QGuiApplication::setApplicationDisplayName(oldTitle); }

  // Arms the answer for one report, so it is called again before each further one. The lambda
  // reads through the member `answer` when it runs, which must by then hold the new object.
  void AnswerReport() {
    answer = std::make_unique<ModalAnswer>([this](QWidget* window) {
      report = {answer->Title(), answer->Text(), answer->Icon(), answer->Buttons()};
      // Counted after `report` is filled, so a test that sees the new count can rely on the
      // contents.
      ++reports;
      ModalAnswer::ClickButton(QStringLiteral("OK"))(window);
    });
  }

  QString oldTitle;
  std::unique_ptr<ModalAnswer> answer;
  Report report;
  int reports = 0;
};

}  // namespace

TEST_F(ErrorReportTest, ExceptionInAnEventHandlerIsReportedAndTheLoopGoesOn) {
  ASSERT_NE(qobject_cast<GuardedApplication*>(qApp), nullptr);
  AnswerReport();
  bool nextEventRan = false;
  QTimer::singleShot(0, qApp, [] { throw EIdException("Could not bind socket"); });
  // Queued behind the throwing timer, it shows that the loop still delivers events. The test waits
  // for both conditions, as either may come first.
  QTimer::singleShot(0, qApp, [&] { nextEventRan = true; });
  ASSERT_TRUE(WaitFor([&] { return nextEventRan && reports == 1; }));
  EXPECT_EQ(report.title, QStringLiteral("Venkaro's Syslog-Server Demo"));
  EXPECT_EQ(report.text, QStringLiteral("Could not bind socket."));
  EXPECT_EQ(report.icon, QMessageBox::Critical);
  EXPECT_EQ(report.buttons, QStringList{QStringLiteral("OK")});
}

TEST_F(ErrorReportTest, GuardedButtonHandlerThatThrowsKeepsWorkingAfterTheReport) {
  QPushButton button;
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, Guarded([&] {
    ++clicks;
    throw std::runtime_error("Bad click");
  }));
  // The second round proves that the connection outlives an exception. `reports` is not reset, so
  // it equals the round number.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    AnswerReport();
    QTimer::singleShot(0, &button, [&] { button.click(); });
    ASSERT_TRUE(WaitFor([&] { return reports == round; }));
    EXPECT_EQ(clicks, round);
    EXPECT_EQ(report.text, QStringLiteral("Bad click."));
  }
}

TEST_F(ErrorReportTest, ExceptionOnAnotherEventLoopThreadIsReportedOnTheMainThread) {
  QThread worker;
  worker.start();
  auto* onWorker = new QObject;
  // An object can change threads only while it has no parent, hence the bare `new`; the connection
  // to `finished` deletes it.
  onWorker->moveToThread(&worker);
  QObject::connect(&worker, &QThread::finished, onWorker, &QObject::deleteLater);
  AnswerReport();
  QTimer::singleShot(0, onWorker, [] { throw EIdException("Worker failed"); });
  // An EXPECT, not an ASSERT: returning early would destroy a QThread that is still running, which
  // aborts the program.
  EXPECT_TRUE(WaitFor([&] { return reports == 1; }));
  EXPECT_EQ(report.text, QStringLiteral("Worker failed."));
  worker.quit();
  worker.wait();
}

TEST_F(ErrorReportTest, ReportShowsMessageBytesAsTheDisplayRuleSays) {
  const struct {
    std::string message;
    const char16_t* shown;
  } cases[] = {
      {"Adresse bereits belegt!", u"Adresse bereits belegt!"},
      {"Port \xC3\xBC"
       "ber 65535",
       u"Port über 65535."},
      {"Gr\xFC\xDF"
       "e",
       u"Grüße."},
      {"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    AnswerReport();
    const int before = reports;
    ShowErrorReport(EConvertError(c.message));
    EXPECT_EQ(reports, before + 1);
    EXPECT_EQ(report.text, QString::fromUtf16(c.shown));
  }
}

TEST_F(ErrorReportTest, GuardedHandlerTakesTheSignalsArgumentsItAccepts) {
  QTimer sender;
  int seen = 0;
  QObject::connect(&sender, &QObject::objectNameChanged,
                   Guarded([&](const QString& name) { seen = name.toInt(); }));
  // Slots run in the order they were connected: the first stores 514, this one makes it 515. The
  // reverse order would end at 514.
  QObject::connect(&sender, &QObject::objectNameChanged, Guarded([&] { ++seen; }));
  sender.setObjectName(QStringLiteral("514"));
  EXPECT_EQ(seen, 515);
  EXPECT_EQ(reports, 0);
}
