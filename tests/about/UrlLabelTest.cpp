/*
 * Drives a link label with direct calls and synthetic mouse and pointer events, then checks its
 * colours, its caption and the targets it opens. Each test gets a new fixture, so label and
 * recorder start empty. The recorder notes every opening, and the click handler writes into the
 * same event list, which makes the order of the two visible.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <optional>

#include "RecordingOpener.h"
#include "vUrlLabel.h"

namespace {

class UrlLabelTest : public ::testing::Test {
 protected:
  // sendEvent delivers the event before it returns, so a test can check the colour on the next
  // line. The label need not be shown.
  void Enter() {
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&label_, &event);
  }
  void Leave() {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&label_, &event);
  }

  // Declared before the label, so the recorder is installed before the label exists and removed
  // after it is gone.
  RecordingOpener opener_;
  TvUrlLabel label_;
};

TEST_F(UrlLabelTest, StartsAsABlueBoldUnderlinedHandPointerLink) {
  EXPECT_TRUE(label_.URL().isEmpty());
  EXPECT_TRUE(label_.text().isEmpty());
  EXPECT_EQ(label_.ActiveColor(), QColor(128, 0, 128));
  EXPECT_EQ(label_.FontColor(), QColor(0, 0, 255));
  EXPECT_TRUE(label_.font().bold());
  EXPECT_TRUE(label_.font().underline());
  EXPECT_EQ(label_.cursor().shape(), Qt::PointingHandCursor);
  // alignment() mixes horizontal and vertical flags; the mask leaves the vertical ones.
  EXPECT_EQ(label_.alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
}

TEST_F(UrlLabelTest, ClickRunsOnClickFirstThenOpensTheTrimmedTarget) {
  struct Case {
    const char* url;
    const char* caption;
    std::optional<const char*> opened;
  } const cases[] = {
      {" \t https://www.example.com/a b \r\n", "caption", "https://www.example.com/a b"},
      {"   ", "  \tcaption text\n ", "caption text"},
      {"\x01\x1f", "https://www.example.com/", "https://www.example.com/"},
      {"", "", std::nullopt},
      {" \t", " \r\n", std::nullopt},
  };
  // The URL wins unless it is blank after trimming, then the trimmed caption is used. Control
  // characters count as blank, so "\x01\x1f" falls back to the caption, while the space inside "a
  // b" stays. With both blank nothing opens, yet the handler still runs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    opener_.Events().clear();
    label_.SetURL(QString::fromLatin1(c.url));
    // Set after the URL, because SetURL may replace a caption that equals the object name, which
    // is empty here.
    label_.setText(QString::fromLatin1(c.caption));
    // Setting a handler replaces the one of the case before; the events would otherwise hold
    // "OnClick" more than once.
    label_.SetOnClick([this](QObject* sender) {
      EXPECT_EQ(sender, &label_);
      opener_.Events() << QStringLiteral("OnClick");
    });
    label_.Click();
    QStringList expected{QStringLiteral("OnClick")};
    if (c.opened) expected << QStringLiteral("open");
    EXPECT_EQ(opener_.Events(), expected);
    if (c.opened) {
      // Only the events are cleared between cases. The targets pile up, so the last one belongs to
      // this case.
      EXPECT_EQ(opener_.Targets().last(), QString::fromLatin1(*c.opened));
    }
  }
}

TEST_F(UrlLabelTest, OnlyALeftClickInsideTheLabelClicks) {
  // A known width of 100 puts the release at x = 150 outside.
  label_.resize(100, 20);
  label_.SetURL(QStringLiteral("https://www.example.com/"));
  QTest::mouseClick(&label_, Qt::RightButton);
  QTest::mousePress(&label_, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(&label_, Qt::LeftButton, {}, QPoint(150, 5));  // let go outside
  EXPECT_TRUE(opener_.Targets().isEmpty());

  QTest::mouseClick(&label_, Qt::LeftButton);
  // Exactly one target shows that the right click and the abandoned press left nothing behind.
  EXPECT_EQ(opener_.Targets(), QStringList{QStringLiteral("https://www.example.com/")});
}

// Entering remembers the colour of that moment and leaving writes it back. Yellow, set in between,
// is lost, so the second round again starts from and ends in dark green.
TEST_F(UrlLabelTest, HoverShowsActiveColorAndLeavingRestoresTheColourFromBefore) {
  label_.SetFontColor(Qt::darkGreen);
  Enter();
  EXPECT_EQ(label_.FontColor(), QColor(128, 0, 128));
  // A new hover colour waits for the next entering; a font colour set while
  // the pointer is over the label is undone at the leaving.
  label_.SetActiveColor(Qt::red);
  label_.SetFontColor(Qt::yellow);
  EXPECT_EQ(label_.FontColor(), QColor(Qt::yellow));
  Leave();
  EXPECT_EQ(label_.FontColor(), QColor(Qt::darkGreen));
  Enter();
  EXPECT_EQ(label_.FontColor(), QColor(Qt::red));
  Leave();
  EXPECT_EQ(label_.FontColor(), QColor(Qt::darkGreen));
}

// The comparison is exact and untrimmed: an empty caption equals an empty name and is replaced, a
// single space does not and stays.
TEST_F(UrlLabelTest, CaptionFollowsTheUrlOnlyWhileItEqualsTheName) {
  struct Case {
    const char* name;
    const char* caption;
    const char* captionAfter;
  } const cases[] = {
      {"vUrlLabel1", "vUrlLabel1", "https://www.example.com/"},
      {"", "", "https://www.example.com/"},
      {"vUrlLabel1", "Our web page", "Our web page"},
      {"vUrlLabel1", "vurllabel1", "vurllabel1"},  // case counts
      {"", " ", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // A new label for each case, so no name, caption or URL carries over. Name and caption go in
    // before SetURL, which compares them as it runs.
    TvUrlLabel label;
    label.setObjectName(QString::fromLatin1(c.name));
    label.setText(QString::fromLatin1(c.caption));
    label.SetURL(QStringLiteral("https://www.example.com/"));
    EXPECT_EQ(label.URL(), QStringLiteral("https://www.example.com/"));
    EXPECT_EQ(label.text(), QString::fromLatin1(c.captionAfter));
  }
}

}  // namespace
