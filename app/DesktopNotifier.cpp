#include "DesktopNotifier.h"

#include <QDBusMessage>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// Urgency levels of the notification service.
constexpr unsigned char kNormal = 1;
constexpr unsigned char kCritical = 2;

// A text's control characters as "\x" and two hex digits, as the saved
// files write them: D-Bus would end the text at a NUL, and markup has no
// place for the others. Its line breaks stay, as line feeds, and its tabs.
QString ControlsVisible(const QString& text) {
  constexpr char16_t kHex[] = u"0123456789ABCDEF";
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == u'\r') {
      shown += QChar(u'\n');
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if ((c < 0x20 && c != u'\n' && c != u'\t') || c == 0x7F) {
      shown += QStringLiteral("\\x");
      shown += QChar(kHex[c >> 4]);
      shown += QChar(kHex[c & 0x0F]);
    } else {
      shown += QChar(c);
    }
  }
  return shown;
}

// `text` cut to MaxBodyLength with "…" at its end, where a character as the
// user sees it ends: never inside a surrogate pair or before a combining mark.
QString Cut(const QString& text) {
  constexpr qsizetype kKept = TDesktopNotifier::MaxBodyLength - 1;
  if (text.size() <= TDesktopNotifier::MaxBodyLength) return text;
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
  characters.setPosition(kKept);
  qsizetype end = characters.isAtBoundary() ? kKept : characters.toPreviousBoundary();
  // A single character longer than the body is cut between code points.
  if (end <= 0) end = text[kKept - 1].isHighSurrogate() ? kKept - 1 : kKept;
  return text.left(end) + QChar(u'…');
}

// The service may read the body as markup: a sender's text must not become
// a link or an image.
QString BodyText(const QString& text, std::uint64_t more) {
  QString body = ControlsVisible(Cut(text)).toHtmlEscaped();
  if (more > 0) body += QStringLiteral("\nund %1 weitere").arg(more);
  return body;
}

// The summary is plain text to the service, yet some services read it as
// markup. With "<", ">" and "&" in their full-width forms a sender's host
// name shows alike either way and never becomes a tag or an entity.
QString SummaryText(const QString& text) {
  QString host = ControlsVisible(text);
  host.replace(QChar(u'<'), QChar(u'\uFF1C'));
  host.replace(QChar(u'>'), QChar(u'\uFF1E'));
  host.replace(QChar(u'&'), QChar(u'\uFF06'));
  return host;
}

}  // namespace

TDesktopNotifier::TDesktopNotifier(QObject* parent) : QObject(parent) {
  due_.setSingleShot(true);
  connect(&due_, &QTimer::timeout, this, &TDesktopNotifier::SendDue);
}

void TDesktopNotifier::SetThreshold(std::optional<TIdSyslogSeverity> threshold) {
  threshold_ = threshold;
  if (!threshold_) {
    held_.reset();
    due_.stop();
  }
}

bool TDesktopNotifier::Wanted(int severity) const {
  return threshold_ && severity >= 0 && severity <= static_cast<int>(*threshold_);
}

void TDesktopNotifier::Offer(int severity, const QString& host, const QString& text) {
  if (!Wanted(severity)) return;
  const auto now = clock_();
  if (!held_ && (!lastSent_ || now - *lastSent_ >= Interval)) {
    lastSent_ = now;
    Send(Held{severity, host, text, 0});
    return;
  }
  if (!held_) {
    held_ = Held{severity, host, text, 0};
  } else {
    ++held_->More;
    // The most urgent is shown, the first of equals.
    if (severity < held_->Severity) {
      held_->Severity = severity;
      held_->Host = host;
      held_->Text = text;
    }
  }
  ArmTimer(now);
}

void TDesktopNotifier::SendDue() {
  if (!held_) return;
  const auto now = clock_();
  if (lastSent_ && now - *lastSent_ < Interval) {
    ArmTimer(now);
    return;
  }
  lastSent_ = now;
  const Held message = *held_;
  held_.reset();
  Send(message);
}

void TDesktopNotifier::ArmTimer(std::chrono::steady_clock::time_point now) {
  if (due_.isActive()) return;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*lastSent_ + Interval - now);
  due_.start(std::max(left, std::chrono::milliseconds{1}));
}

void TDesktopNotifier::Send(const Held& message) {
  if (!bus_) bus_ = QDBusConnection::sessionBus();
  if (!bus_->isConnected()) return;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("urgency"),
               QVariant::fromValue(message.Severity <= slCritical ? kCritical : kNormal));
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.example.VenkaroSyslogServer"));
  call << QStringLiteral("Venkaro's Syslog-Server Demo") << 0u
       << QStringLiteral("com.example.VenkaroSyslogServer") << SummaryText(message.Host)
       << BodyText(message.Text, message.More) << QStringList() << hints << -1;
  // Sent without waiting for the answer; an error (no service) is dropped.
  bus_->send(call);
}
