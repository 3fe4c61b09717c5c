// A sender's text is shown as the text it is wherever the window shows it:
// never as markup, never as an image, its entities not resolved, its
// direction overrides kept to itself. One table of hostile texts, each fed
// as host name, message, PROCID, MSGID and SD-ID through the real window and
// read back as Qt would draw it.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QDBusConnection>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QToolTip>
#include <QXmlStreamReader>
#include <array>
#include <optional>
#include <string>

#include "ConditionChips.h"
#include "DesktopNotifier.h"
#include "DetailPane.h"
#include "FilterBar.h"
#include "IdSysLogServer.h"
#include "ListFilterControl.h"
#include "MessageBoxes.h"
#include "MessageList.h"
#include "ModalAnswer.h"
#include "NotificationRecorder.h"
#include "PackedBatch.h"
#include "PrivateSessionBus.h"
#include "SyslogListView.h"
#include "TestRow.h"
#include "ToolTipAt.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

// UTF-8, as a sender sends them.
const char* const kHostileTexts[] = {
    "<b>x</b>",
    "<font color=red>rot</font>",
    "<img src=/etc/passwd>",
    "<img width=12000 height=12000>",
    "<h1><u>BIG</u></h1>",
    "&amp; &lt;b&gt; &#65;",
    "\u202Etxt.exe",  // RIGHT-TO-LEFT OVERRIDE
    "first line<br>\n<i>second</i>",
};

constexpr int kHost = 2;

// Compared as UTF-8, so that a failure prints the texts.
std::string U8(const QString& text) { return text.toStdString(); }
std::string U8(const std::optional<QString>& text) {
  return text ? text->toStdString() : std::string("(markup applies or is broken)");
}

// What Qt draws for `text` in a widget showing it in `format`: rich text
// where the format says so or where Qt guesses it (a tooltip, a label left
// at Qt::AutoText), the text itself otherwise.
QString Drawn(const QString& text, Qt::TextFormat format = Qt::AutoText) {
  const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
  if (!rich) return text;
  QTextDocument document;
  document.setHtml(text);
  return document.toPlainText();
}

// Whether `ours`, wherever it stands in the tooltip `tip`, is laid out left
// to right: a sender's direction override before it must not turn it.
bool ReadsLeftToRight(const QString& tip, const QString& ours) {
  QTextDocument document;
  if (Qt::mightBeRichText(tip)) {
    document.setHtml(tip);
  } else {
    document.setPlainText(tip);
  }
  document.setTextWidth(4000);
  document.documentLayout()->documentSize();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const qsizetype at = block.text().indexOf(ours);
    if (at < 0) continue;
    const QTextLayout* layout = block.layout();
    const auto first = static_cast<int>(at);
    const auto last = static_cast<int>(at + ours.size() - 1);
    return layout->lineForTextPosition(first).cursorToX(first) <
           layout->lineForTextPosition(last).cursorToX(last);
  }
  return false;
}

// What a notification server shows for `markup` that it reads as markup, as
// Pango does: XML character data, entities resolved. None where an element
// would apply or the markup is not well-formed.
std::optional<QString> MarkupText(const QString& markup) {
  QXmlStreamReader reader(QStringLiteral("<markup>") + markup + QStringLiteral("</markup>"));
  QString text;
  int elements = 0;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement() && ++elements > 1) return std::nullopt;
    if (reader.isCharacters()) text += reader.text();
  }
  if (reader.hasError()) return std::nullopt;
  return text;
}

// An SD-ID runs to the next space, "=", "]" or quote; other texts go in as a value.
bool CanBeSdId(const std::string& text) { return text.find_first_of(" =]\"") == std::string::npos; }

class SenderTextShownLiterallyTest : public WindowTest,
                                     public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    Open();
    window->IdSyslogServer->SetActive(false);
    // Wide enough that no tip line is wrapped.
    window->resize(1600, 700);
    const std::string text = GetParam();
    sdId = CanBeSdId(text) ? text : "id@32473";
    TSyslogRow row = TestRow({.Date = "3/5/24 10:00:00 am",
                              .Host = text,
                              .Priority = "11",
                              .Severity = SeverityText(slError),
                              .Message = text});
    row.Texts[TSyslogRow::ProcIdText] = text;
    row.Texts[TSyslogRow::MsgIdText] = text;
    row.Texts[TSyslogRow::StructuredDataText] = "[" + sdId + " p=\"v\"]";
    const std::array<TSyslogRow, 1> rows{row};
    window->Messages->Model()->AppendBatch(Packed(rows), window->Messages->MaxMsg());
    ASSERT_TRUE(WaitFor([&] { return View().visualRect(View().model()->index(0, 0)).isValid(); }));
  }

  void TearDown() override { QToolTip::hideText(); }

  QString Hostile() const { return QString::fromUtf8(GetParam()); }
  TSyslogListView& View() const { return *window->LV_Syslog; }

  // Rests the pointer on the row and returns the tooltip shown.
  QString RowTip() const {
    return ToolTipAt(View().viewport(), View().visualRect(View().model()->index(0, 1)).center());
  }

  std::string sdId;
};

INSTANTIATE_TEST_SUITE_P(HostileTexts, SenderTextShownLiterallyTest,
                         ::testing::ValuesIn(kHostileTexts));

TEST_P(SenderTextShownLiterallyTest, TheRowsTipShowsEachTextAsSentAndOursInItsOwnDirection) {
  const QString tip = RowTip();
  ASSERT_FALSE(tip.isEmpty());
  EXPECT_EQ(U8(Drawn(tip)), U8(View().InfoTip(0)));
  EXPECT_TRUE(Drawn(tip).startsWith(Hostile() + QStringLiteral("\nPROCID: ") + Hostile() +
                                    QStringLiteral("\nMSGID: ") + Hostile() + QChar(u'\n')))
      << Drawn(tip).toStdString();
  for (const QString& caption : {QStringLiteral("PROCID:"), QStringLiteral("MSGID:"),
                                 QStringLiteral("Strukturierte Daten:")}) {
    EXPECT_TRUE(ReadsLeftToRight(tip, caption)) << caption.toStdString();
  }
}

TEST_P(SenderTextShownLiterallyTest, AConditionButtonsTooltipShowsTheValueAsSent) {
  window->FilterControl()->AddColumnCondition(kHost, Cell(0, kHost), true);
  const auto chips = ConditionChips(*window->FilterBar);
  ASSERT_EQ(chips.size(), 1u);
  EXPECT_EQ(U8(Drawn(chips[0]->toolTip())),
            "Bedingung entfernen: Hostname = " + std::string(GetParam()));
}

TEST_P(SenderTextShownLiterallyTest, TheDetailPaneCaptionsAnSdElementByItsIdAsSent) {
  View().setCurrentIndex(View().model()->index(0, 0));
  window->Action_Details->trigger();
  ASSERT_TRUE(window->DetailPane->isVisible());
  QStringList captions;
  for (const QLabel* label : window->DetailPane->Elements->findChildren<QLabel*>()) {
    captions << Drawn(label->text(), label->textFormat());
  }
  EXPECT_EQ(U8(captions.join(QChar(u'|'))), "SD-ELEMENT " + sdId);
}

TEST_P(SenderTextShownLiterallyTest, AMessageBoxShowsItsTextAsGiven) {
  QString drawn;
  ModalAnswer answer([&drawn](QWidget* modal) {
    if (const auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      drawn = Drawn(label->text(), label->textFormat());
    }
    ModalAnswer::ClickButton(QStringLiteral("OK"))(modal);
  });
  ShowErrorBox(window.get(), Hostile());
  ASSERT_TRUE(answer.Answered());
  EXPECT_EQ(U8(drawn), GetParam());
}

TEST_P(SenderTextShownLiterallyTest, ANotificationShowsHostAndMessageAsSent) {
  PrivateSessionBus bus;
  SKIP_WITHOUT_PRIVATE_BUS(bus);
  QDBusConnection service = bus.Connect(QStringLiteral("literal-service"));
  NotificationRecorder recorder;
  ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                                     QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
  {
    TDesktopNotifier notifier;
    notifier.SetBus(bus.Connect(QStringLiteral("literal-notifier")));
    notifier.SetThreshold(slError);
    notifier.Offer(slError, Hostile(), Hostile());
    ASSERT_TRUE(WaitFor([&] { return !recorder.Received.empty(); }));
  }
  const Notification& told = recorder.Received[0];
  // The body is markup to the service.
  EXPECT_EQ(U8(MarkupText(told.Body)), GetParam());
  // The summary is plain text to the service, but some read it as markup:
  // either way it shows the host, its "<", ">" and "&" in their full-width
  // forms, which no markup reads.
  QString host = Hostile();
  host.replace(QChar(u'<'), QChar(u'＜')).replace(QChar(u'>'), QChar(u'＞'));
  host.replace(QChar(u'&'), QChar(u'＆'));
  EXPECT_EQ(U8(told.Summary), U8(host));
  EXPECT_EQ(U8(MarkupText(told.Summary)), U8(host));
  QDBusConnection::disconnectFromBus(QStringLiteral("literal-service"));
  QDBusConnection::disconnectFromBus(QStringLiteral("literal-notifier"));
}

}  // namespace
