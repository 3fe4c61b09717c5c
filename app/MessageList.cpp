#include "MessageList.h"

#include <utility>

#include "DateTimeText.h"
#include "TextFromBytes.h"
#include "UserRegionalFormats.h"

TMessageList::TMessageList(QObject* parent)
    : QObject(parent), model_(this), pending_(DefaultMaxMsg) {
  model_.Reserve(DefaultMaxMsg);
  drainLater_.setSingleShot(true);
  connect(&drainLater_, &QTimer::timeout, this, &TMessageList::DrainPending);
  connect(&wakeUp_, &TCrossThreadWakeUp::WokenUp, this, &TMessageList::WakeUp);
}

void TMessageList::AddToBatch(const TIdSysLogMessage& message) { producer_.Add(message); }

void TMessageList::AddToBatch(const TIdSysLogMessage& message, TDateTime received) {
  producer_.Add(message, received, *UserRegionalFormats());
}

void TMessageList::BatchEnd() { WakeUpWhen(producer_.BatchEnd()); }

void TMessageList::WakeUpWhen(bool queueWasEmpty) {
  if (queueWasEmpty) wakeUp_.Post();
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
  pending_.Take(taken_);
  if (taken_.Empty()) return;
  // Counted modulo 2^32, like MsgCount itself.
  const auto count = static_cast<std::uint32_t>(taken_.Rows.size()) + taken_.Dropped;
  model_.AppendBatch(taken_.Rows, maxMsg_);
  if (taken_.Rows.Capacity() > KeptBatchSlots) taken_.Rows = TRowRing();
  Appended(count, taken_.LastReceived);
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
  model_.Reserve(maxMsg);
}
