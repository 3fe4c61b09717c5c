// Desktop notifications of urgent messages: the call on a private session
// bus, at most one per interval with the rest summed, nothing without a
// service or a bus, and the choice in "&Ansicht" of the real window.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QMenu>
#include <QObject>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "DesktopNotifier.h"
#include "IdSysLogServer.h"
#include "NotificationRecorder.h"
#include "PrivateSessionBus.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

using Clock = std::chrono::steady_clock;

class DesktopNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_PRIVATE_BUS(bus);
    service = bus.Connect(QStringLiteral("notification-service"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    sender = bus.Connect(QStringLiteral("notifier"));
    ASSERT_TRUE(sender.isConnected());
  }

  void TearDown() override {
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notifier"));
  }

  bool WaitForNotifications(std::size_t count) {
    return WaitFor([&] { return recorder.Received.size() >= count; });
  }

  PrivateSessionBus bus;
  QDBusConnection service{QString()};
  QDBusConnection sender{QString()};
  NotificationRecorder recorder;
  Clock::time_point now = Clock::now();
};

}  // namespace

TEST_F(DesktopNotificationTest, OnePerIntervalTheRestSummedUnderTheMostUrgent) {
  TDesktopNotifier notifier;
  notifier.SetBus(sender);
  notifier.SetClock([this] { return now; });
  notifier.Offer(slError, QStringLiteral("web1"), QStringLiteral("off"));
  notifier.SetThreshold(slError);
  notifier.Offer(slWarning, QStringLiteral("web1"), QStringLiteral("too mild"));
  notifier.Offer(slError, QStringLiteral("web1"), QStringLiteral("disk <b>full</b> & more"));
  ASSERT_TRUE(WaitForNotifications(1));
  EXPECT_EQ(recorder.Received[0].App, QStringLiteral("Venkaro's Syslog-Server Demo"));
  EXPECT_EQ(recorder.Received[0].Summary, QStringLiteral("web1"));
  // A sender's text never becomes markup.
  EXPECT_EQ(recorder.Received[0].Body, QStringLiteral("disk &lt;b&gt;full&lt;/b&gt; &amp; more"));
  EXPECT_EQ(recorder.Received[0].Hints.value(QStringLiteral("urgency")).toInt(), 1);
  EXPECT_EQ(recorder.Received[0].Timeout, -1);

  // Thirteen within the interval: held back, then one for all.
  now += std::chrono::seconds(1);
  for (int i = 0; i < 13; ++i) {
    const bool critical = i == 5;
    notifier.Offer(critical ? slCritical : slError,
                   critical ? QStringLiteral("core") : QStringLiteral("web2"),
                   QStringLiteral("message %1").arg(i));
  }
  now += std::chrono::seconds(3);
  notifier.SendDue();
  now += std::chrono::seconds(1);
  notifier.SendDue();
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_EQ(recorder.Received[1].Summary, QStringLiteral("core"));
  EXPECT_EQ(recorder.Received[1].Body, QStringLiteral("message 5\nund 12 weitere"));
  EXPECT_EQ(recorder.Received[1].Hints.value(QStringLiteral("urgency")).toInt(), 2);

  // One alone after a quiet interval goes at once; a text too long is cut.
  now += std::chrono::seconds(5);
  notifier.Offer(slAlert, QStringLiteral("db"), QString(1000, QChar(u'x')));
  ASSERT_TRUE(WaitForNotifications(3));
  EXPECT_EQ(recorder.Received[2].Summary, QStringLiteral("db"));
  EXPECT_EQ(recorder.Received[2].Body.size(), TDesktopNotifier::MaxBodyLength);
  // Switched off, what was held back is dropped.
  notifier.Offer(slAlert, QStringLiteral("db"), QStringLiteral("held"));
  notifier.SetThreshold(std::nullopt);
  now += std::chrono::seconds(10);
  notifier.SendDue();
  notifier.SetThreshold(slEmergency);
  notifier.Offer(slEmergency, QStringLiteral("last"), QStringLiteral("one"));
  ASSERT_TRUE(WaitForNotifications(4));
  EXPECT_EQ(recorder.Received[3].Summary, QStringLiteral("last"));
  EXPECT_EQ(recorder.Received.size(), 4u);
}

// D-Bus ends a text at a NUL, and a cut inside a character shows "?": the
// body shows a message's control characters visibly, keeps its lines and
// tabs, and is cut where a character ends.
TEST_F(DesktopNotificationTest, TheBodyKeepsWhatFollowsAControlAndIsCutBetweenCharacters) {
  const QString x398(398, QChar(u'x'));
  const QString ellipsis(QChar(u'…'));
  const struct {
    const char* what;
    QString text;
    QString body;
  } cases[] = {
      {"NUL", QStringLiteral("disk") + QChar(u'\0') + QStringLiteral("full"),
       QStringLiteral("disk\\x00full")},
      {"ESC and DEL", QStringLiteral("a\x1B[31mb\x7F"), QStringLiteral("a\\x1B[31mb\\x7F")},
      {"lines and tabs", QStringLiteral("one\r\ntwo\rthree\nfour\tfive"),
       QStringLiteral("one\ntwo\nthree\nfour\tfive")},
      {"surrogate pair at the cut", x398 + QStringLiteral("😀") + QString(100, QChar(u'y')),
       x398 + ellipsis},
      {"surrogate pair before the cut", x398 + QChar(u'x') + QStringLiteral("😀y"),
       x398 + QChar(u'x') + ellipsis},
      {"combining mark at the cut", x398 + QStringLiteral("e\u0301") + QString(100, QChar(u'y')),
       x398 + ellipsis},
      {"control before the cut", x398 + QChar(u'\0') + QString(100, QChar(u'y')),
       x398 + QStringLiteral("\\x00") + ellipsis},
  };
  TDesktopNotifier notifier;
  notifier.SetBus(sender);
  notifier.SetClock([this] { return now; });
  notifier.SetThreshold(slError);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = recorder.Received.size();
    now += TDesktopNotifier::Interval;
    notifier.Offer(slError, QStringLiteral("host"), c.text);
    ASSERT_TRUE(WaitForNotifications(before + 1));
    EXPECT_EQ(recorder.Received.back().Body.toStdString(), c.body.toStdString());
  }
  // The host name too.
  now += TDesktopNotifier::Interval;
  notifier.Offer(slError, QStringLiteral("ho") + QChar(u'\0') + QStringLiteral("st"),
                 QStringLiteral("text"));
  ASSERT_TRUE(WaitForNotifications(std::size(cases) + 1));
  EXPECT_EQ(recorder.Received.back().Summary.toStdString(), "ho\\x00st");
}

// The held messages go out by the notifier's own timer.
TEST_F(DesktopNotificationTest, HeldMessagesGoOutWhenTheIntervalEnds) {
  TDesktopNotifier notifier;
  notifier.SetBus(sender);
  notifier.SetThreshold(slWarning);
  notifier.Offer(slWarning, QStringLiteral("a"), QStringLiteral("first"));
  notifier.Offer(slWarning, QStringLiteral("b"), QStringLiteral("second"));
  notifier.Offer(slWarning, QStringLiteral("c"), QStringLiteral("third"));
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_EQ(recorder.Received[1].Summary, QStringLiteral("b"));
  EXPECT_EQ(recorder.Received[1].Body, QStringLiteral("second\nund 1 weitere"));
}

// A message that comes when the interval has ended but before the held one
// went out joins it: the held one goes first, as the first of equals, and
// the newer one is summed.
TEST_F(DesktopNotificationTest, AMessageAfterTheIntervalJoinsTheOneStillHeld) {
  TDesktopNotifier notifier;
  notifier.SetBus(sender);
  notifier.SetClock([this] { return now; });
  notifier.SetThreshold(slError);
  notifier.Offer(slError, QStringLiteral("a"), QStringLiteral("first"));
  now += std::chrono::seconds(1);
  notifier.Offer(slError, QStringLiteral("b"), QStringLiteral("second"));
  now += std::chrono::seconds(5);
  notifier.Offer(slError, QStringLiteral("c"), QStringLiteral("third"));
  notifier.SendDue();
  ASSERT_TRUE(WaitForNotifications(2));
  EXPECT_EQ(recorder.Received[1].Summary, QStringLiteral("b"));
  EXPECT_EQ(recorder.Received[1].Body, QStringLiteral("second\nund 1 weitere"));
  QTest::qWait(100);
  EXPECT_EQ(recorder.Received.size(), 2u);
}

// Without a service, or without a bus, what is offered goes nowhere and
// nothing fails: no call throws, nothing is held back for a service to come,
// and a service that appears later gets the next notification alone.
TEST(DesktopNotificationWithoutService, NothingHappensAndNothingFails) {
  PrivateSessionBus bus;
  SKIP_WITHOUT_PRIVATE_BUS(bus);
  // A bus without the service, and no bus at all.
  const QDBusConnection empty = bus.Connect(QStringLiteral("empty-bus"));
  ASSERT_TRUE(empty.isConnected());
  const QDBusConnection none = QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
  EXPECT_FALSE(none.isConnected());
  auto now = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<TDesktopNotifier>> notifiers;
  for (const QDBusConnection& connection : {empty, none}) {
    auto& notifier = *notifiers.emplace_back(std::make_unique<TDesktopNotifier>());
    notifier.SetBus(connection);
    notifier.SetClock([&now] { return now; });
    notifier.SetThreshold(slWarning);
    // One at once, two held back and sent when due.
    for (int i = 0; i < 3; ++i) {
      EXPECT_NO_THROW(notifier.Offer(slError, QStringLiteral("web1"), QStringLiteral("disk full")));
    }
  }
  now += TDesktopNotifier::Interval;
  for (const auto& notifier : notifiers) EXPECT_NO_THROW(notifier->SendDue());
  QTest::qWait(50);

  QDBusConnection service = bus.Connect(QStringLiteral("late-service"));
  NotificationRecorder recorder;
  ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                                     QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
  now += TDesktopNotifier::Interval;
  for (const auto& notifier : notifiers) {
    EXPECT_NO_THROW(notifier->Offer(slError, QStringLiteral("web2"), QStringLiteral("later")));
  }
  ASSERT_TRUE(WaitFor([&] { return !recorder.Received.empty(); }));
  QTest::qWait(100);
  ASSERT_EQ(recorder.Received.size(), 1u);
  EXPECT_EQ(recorder.Received[0].Summary.toStdString(), "web2");
  EXPECT_EQ(recorder.Received[0].Body.toStdString(), "later");
  notifiers.clear();
  QDBusConnection::disconnectFromBus(QStringLiteral("late-service"));
  QDBusConnection::disconnectFromBus(QStringLiteral("empty-bus"));
  QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

namespace {

class NotificationWindowTest : public WindowTest {
 protected:
  // The service's side on the bus.
  virtual QObject* Service() { return &recorder; }

  void SetUp() override {
    SKIP_WITHOUT_PRIVATE_BUS(bus);
    service = bus.Connect(QStringLiteral("window-notification-service"));
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), Service(),
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    Open();
    window->Notifier->SetBus(bus.Connect(QStringLiteral("window-notifier")));
    window->Notifier->SetClock([this] { return now; });
  }

  void TearDown() override {
    window.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("window-notification-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("window-notifier"));
  }

  QAction* Level(const QString& text) const {
    for (QAction* action : window->Benachrichtigenab1->actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }

  PrivateSessionBus bus;
  QDBusConnection service{QString()};
  NotificationRecorder recorder;
  Clock::time_point now = Clock::now();
};

}  // namespace

TEST_F(NotificationWindowTest, AnUrgentMessageIsToldWhileTheWindowIsNotActive) {
  const QList<QAction*> view = window->Ansicht1->actions();
  EXPECT_EQ(view.back()->text(), QStringLiteral("&Benachrichtigen ab: …"));
  EXPECT_EQ(view.back()->menu(), window->Benachrichtigenab1);
  QStringList levels;
  for (const QAction* action : window->Benachrichtigenab1->actions()) levels << action->text();
  EXPECT_EQ(levels,
            QStringList({QStringLiteral("Emergency: system is unusable"),
                         QStringLiteral("Alert: action must be taken immediately"),
                         QStringLiteral("Critical: critical conditions"),
                         QStringLiteral("Error: error conditions"),
                         QStringLiteral("Warning: warning conditions"), QStringLiteral("Aus")}));
  EXPECT_EQ(window->NotifyLevels->checkedAction(), Level(QStringLiteral("Aus")));

  // Off, and then while the window is active: not told.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  Send("<11>Mar  5 10:00:00 web1 app: off");
  ASSERT_TRUE(WaitForCount(1));
  Level(QStringLiteral("Error: error conditions"))->trigger();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  Send("<11>Mar  5 10:00:00 web1 app: seen");
  ASSERT_TRUE(WaitForCount(2));

  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  Send("<12>Mar  5 10:00:00 web1 app: a warning is too mild");
  Send("<11>Mar  5 10:00:00 web1 app: disk full");
  ASSERT_TRUE(WaitForCount(4));
  ASSERT_TRUE(WaitFor([&] { return !recorder.Received.empty(); }));
  EXPECT_EQ(recorder.Received[0].Summary, QStringLiteral("web1"));
  EXPECT_EQ(recorder.Received[0].Body, QStringLiteral("app: disk full"));

  now += std::chrono::seconds(10);
  Level(QStringLiteral("Aus"))->trigger();
  Send("<8>Mar  5 10:00:00 web2 app: off again");
  ASSERT_TRUE(WaitForCount(5));
  Level(QStringLiteral("Emergency: system is unusable"))->trigger();
  Send("<8>Mar  5 10:00:00 web3 app: panic");
  ASSERT_TRUE(WaitFor([&] { return recorder.Received.size() >= 2; }));
  EXPECT_EQ(recorder.Received[1].Summary, QStringLiteral("web3"));
  EXPECT_EQ(recorder.Received.size(), 2u);
}

namespace {

class SilentNotificationServiceTest : public NotificationWindowTest {
 protected:
  QObject* Service() override { return &silent; }

  void SetUp() override {
    silent.moveToThread(&serviceThread);
    serviceThread.start();
    NotificationWindowTest::SetUp();
  }

  void TearDown() override {
    NotificationWindowTest::TearDown();
    serviceThread.quit();
    serviceThread.wait();
  }

  QThread serviceThread;
  SilentNotificationService silent;
};

}  // namespace

// The notifier never waits for the bus: with a service that takes every call
// and answers none, the window serves its events, shows every message and
// counts it, while the calls stay unanswered.
TEST_F(SilentNotificationServiceTest, TheWindowKeepsCountingWhileTheServiceNeverAnswers) {
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  Level(QStringLiteral("Error: error conditions"))->trigger();
  // The longest the event loop went without serving a timer of 10 ms, as
  // of its next turn.
  QElapsedTimer sinceTick;
  qint64 longestGap = 0;
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, sinceTick.restart());
    ++ticks;
  });
  const auto longestGapSoFar = [&] {
    const int ticked = ticks;
    EXPECT_TRUE(WaitFor([&] { return ticks > ticked; }));
    return longestGap;
  };
  sinceTick.start();
  ticker.start(10);

  Send("<11>Mar  5 10:00:00 web0 app: disk full");
  ASSERT_TRUE(WaitFor([&] { return silent.Summaries().size() == 1; }));
  // A call that waited for the answer would hold the loop for D-Bus' 25 s;
  // a bound as generous as the waits' never fails otherwise.
  ASSERT_LT(longestGapSoFar(), 10000) << "the event loop stood still while the service kept silent";
  for (int i = 1; i <= 4; ++i) {
    now += TDesktopNotifier::Interval;
    Send("<11>Mar  5 10:00:00 web" + std::to_string(i) + " app: disk full");
    ASSERT_TRUE(WaitForCount(static_cast<std::uint32_t>(i + 1)));
  }
  for (int i = 0; i < 100; ++i) Send("<14>Mar  5 10:00:00 db app: " + std::to_string(i));
  ASSERT_TRUE(WaitForCount(105));
  ASSERT_TRUE(WaitFor([&] { return RowCount() == 105; }));
  EXPECT_EQ(Panel(1), QStringLiteral("Empfangen: 105"));
  // Each notification went out, although none was answered.
  ASSERT_TRUE(WaitFor([&] { return silent.Summaries().size() == 5; }));
  EXPECT_EQ(silent.Summaries(),
            QStringList({QStringLiteral("web0"), QStringLiteral("web1"), QStringLiteral("web2"),
                         QStringLiteral("web3"), QStringLiteral("web4")}));
  EXPECT_LT(longestGapSoFar(), 10000) << "the event loop stood still while the service kept silent";
}
