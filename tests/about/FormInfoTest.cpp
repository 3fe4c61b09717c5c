/*
 * Checks the About window in two ways. The first tests build it directly and read its layout,
 * texts and link. The last goes through OpenAbout, which runs the real modal loop and hands the
 * shown window to a callback. As exec blocks until the window closes, that callback does all the
 * checking and clicking and has to end by closing it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "RecordingOpener.h"
#include "Unit_FormInfo.h"
#include "vUrlLabel.h"

namespace {

// Opens the About window as the main window does (made, shown modally,
// destroyed) and runs `answer` on it from a timer once it is shown; `answer`
// must close it. Should it never show, the test fails and every window closes.
void OpenAbout(QWidget* owner, const std::function<void(TFormInfo*)>& answer) {
  bool answered = false;
  QElapsedTimer waited;
  waited.start();
  QTimer poll;
  // The captures by reference hold because this function stays in exec while the timer ticks.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<TFormInfo*>(QApplication::activeModalWidget());
    if (shown != nullptr && shown->isVisible()) {
      // Stopped before the answer runs: the answer may process events itself, and another tick
      // would then run it a second time.
      poll.stop();
      answered = true;
      answer(shown);
    } else if (waited.elapsed() > 10000) {
      poll.stop();
      ADD_FAILURE() << "the About window did not show modally";
      QApplication::closeAllWindows();
    }
  });
  // Started before exec, which does not return until the window is closed; the ticks are served by
  // exec's own event loop.
  poll.start(10);
  TFormInfo info(owner);
  info.exec();
  // Also fails when exec returns before any tick has seen the window. The window itself is
  // destroyed as this function returns.
  EXPECT_TRUE(answered);
}

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Whether the widget, drawn, has pixels of exactly `colour`.
bool Paints(QWidget* widget, const QColor& colour) {
  // Smoothed glyph edges blend with the background, so one pixel of the full colour is enough.
  const QImage image = widget->grab().toImage();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) return true;
    }
  }
  return false;
}

TEST(FormInfoTest, ShowsItsDesignedComponentsAndTexts) {
  TFormInfo info(nullptr);
  EXPECT_EQ(info.objectName(), Utf8("FormInfo"));
  EXPECT_EQ(info.windowTitle(), Utf8("About"));
  EXPECT_EQ(info.pos(), QPoint(298, 171));
  EXPECT_EQ(info.size(), QSize(339, 267));
  EXPECT_EQ(info.font().pixelSize(), 11);
  // The expected family depends on the machine: the designed font where it is installed, else the
  // system's general font.
  const QString family = QFontDatabase::hasFamily(Utf8("MS Sans Serif"))
                             ? Utf8("MS Sans Serif")
                             : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  EXPECT_EQ(info.font().family(), family);

  struct Case {
    QWidget* component;
    const char* name;
    QPoint place;
  } const cases[] = {
      {info.Label2, "Label2", {44, 12}},        {info.Label3, "Label3", {12, 40}},
      {info.vUrlLabel1, "vUrlLabel1", {8, 60}}, {info.Label1, "Label1", {8, 88}},
      {info.B_Close, "B_Close", {132, 224}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT, not EXPECT, because the next lines dereference the pointer.
    ASSERT_NE(c.component, nullptr);
    EXPECT_EQ(c.component->objectName(), Utf8(c.name));
    EXPECT_EQ(c.component->parentWidget(), &info);
    EXPECT_EQ(c.component->pos(), c.place);
  }

  EXPECT_EQ(info.Label2->text(), Utf8("Venkaro's Syslog-Server Demo"));
  EXPECT_TRUE(info.Label2->font().bold());
  EXPECT_EQ(info.Label2->font().pixelSize(), 13);
  EXPECT_EQ(info.Label3->text(), Utf8("Weiterentwicklungen unter:"));
  EXPECT_EQ(info.Label1->text(),
            Utf8("\r\n\r\nDie Anwendung wurde mit Komponenten des Qt-OpenSource Projects "
                 "entwickelt (https://www.qt.io)."));
  EXPECT_TRUE(info.Label1->wordWrap());
  EXPECT_EQ(info.Label1->width(), 312);
  // The "&" marks the "l" as the button's access key and is not drawn.
  EXPECT_EQ(info.B_Close->text(), Utf8("Sch&ließen"));
  EXPECT_EQ(info.B_Close->size(), QSize(75, 25));
}

TEST(FormInfoTest, LinkShowsAndOpensTheMakersWebPage) {
  // Has to be in place before the click below, which would otherwise reach the real opener.
  RecordingOpener opener;
  TFormInfo info(nullptr);
  TvUrlLabel* link = info.vUrlLabel1;
  const QString page = QString::fromLatin1(kMakerWebPage);
  EXPECT_TRUE(page.startsWith(Utf8("https://www.example.com")));
  EXPECT_EQ(link->text(), page);
  EXPECT_EQ(link->URL(), page);
  EXPECT_EQ(link->FontColor(), QColor(0, 0, 255));
  EXPECT_TRUE(link->font().bold() && link->font().underline());
  EXPECT_EQ(link->font().pixelSize(), 11);
  EXPECT_EQ(link->size().width(), 317);

  info.show();
  EXPECT_TRUE(Paints(link, QColor(0, 0, 255)));
  QTest::mouseClick(link, Qt::LeftButton);
  EXPECT_EQ(opener.Targets(), QStringList{page});
}

// The first opening leaves a property, a red link and a size of 500 x 500 behind; the second must
// show none of them, which proves that no window is kept and reused.
TEST(FormInfoTest, EveryOpeningMakesAFreshModalWindowDestroyedAfterIt) {
  QWidget owner;
  int destroyed = 0;
  OpenAbout(&owner, [&](TFormInfo* shown) {
    EXPECT_EQ(shown->parentWidget(), &owner);
    EXPECT_EQ(shown->focusWidget(), shown->B_Close);  // first in tab order
    // The signal comes when OpenAbout destroys its window, so the count is checked only after
    // OpenAbout has returned.
    QObject::connect(shown, &QObject::destroyed, [&] { ++destroyed; });
    shown->setProperty("openedBefore", true);
    shown->vUrlLabel1->SetFontColor(Qt::red);
    shown->resize(500, 500);
    QTest::mouseClick(shown->B_Close, Qt::LeftButton);
  });
  EXPECT_EQ(destroyed, 1);

  OpenAbout(&owner, [&](TFormInfo* shown) {
    // A dynamic property that was never set reads as an invalid QVariant.
    EXPECT_FALSE(shown->property("openedBefore").isValid());
    EXPECT_EQ(shown->vUrlLabel1->FontColor(), QColor(0, 0, 255));
    EXPECT_EQ(shown->size(), QSize(339, 267));
    QObject::connect(shown, &QObject::destroyed, [&] { ++destroyed; });
    shown->close();  // as the frame's close button does
  });
  // Both ways of closing, the button and close(), have ended exec and led to one destruction each.
  EXPECT_EQ(destroyed, 2);
}

}  // namespace
