#include "MessageList.h"

#include <QMetaObject>
#include <deque>
#include <utility>

#include "TextFromBytes.h"
#include "UserRegionalFormats.h"

TMessageList::TMessageList(QObject* parent)
    : QObject(parent), model_(this), pending_(DefaultMaxMsg) {
  drainLater_.setSingleShot(true);
  connect(&drainLater_, &QTimer::timeout, this, &TMessageList::DrainPending);
}

void TMessageList::Enqueue(TSyslogRow&& row) {
  if (pending_.Push(std::move(row))) {
    QMetaObject::invokeMethod(this, &TMessageList::WakeUp, Qt::QueuedConnection);
  }
}

void TMessageList::WakeUp() {
  const auto interval = static_cast<qint64>(MinDrainInterval.count());
  if (!sinceDrain_.isValid() || sinceDrain_.elapsed() >= interval) {
    DrainPending();
  } else if (!drainLater_.isActive()) {
    drainLater_.start(static_cast<int>(interval - sinceDrain_.elapsed()));
  }
}

void TMessageList::DrainPending() {
  drainLater_.stop();
  sinceDrain_.start();
  TPendingRows::Taken taken = pending_.Take();
  if (taken.Empty()) return;
  // Counted modulo 2^32, like MsgCount itself.
  const auto count = static_cast<std::uint32_t>(taken.Rows.size()) + taken.Dropped;
  model_.AppendBatch(taken.Rows, maxMsg_);
  Appended(count, taken.LastReceived);
}

void TMessageList::AppendRow(TSyslogRow&& row) {
  const TDateTime received = row.Received;
  std::deque<TSyslogRow> one;
  one.push_back(std::move(row));
  model_.AppendBatch(one, maxMsg_);
  Appended(1, received);
}

void TMessageList::Appended(std::uint32_t count, TDateTime lastReceived) {
  msgCount_ += count;
  emit PanelTextsChanged(
      QStringLiteral("Empfangen: ") + QString::number(msgCount_),
      QStringLiteral("Letzer Empfang: ") + TextFromBytes(DateTimeText(lastReceived)));
}

void TMessageList::TrimList() { model_.TrimList(maxMsg_); }

void TMessageList::Clear() { model_.Clear(); }

void TMessageList::SetMaxMsg(std::uint32_t maxMsg) {
  DrainPending();
  maxMsg_ = maxMsg;
  pending_.SetLimit(maxMsg);
}
