#include "MessageList.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

#include "DateTimeText.h"
#include "TextFromBytes.h"
#include "UserRegionalFormats.h"

namespace {

std::size_t HalfOf(std::size_t physicalBytes) {
  // Unknown: no bound beyond what the row limit gives.
  return physicalBytes == 0 ? SIZE_MAX : physicalBytes / 2;
}

}  // namespace

TMessageList::TMessageList(QObject* parent)
    : QObject(parent),
      model_(this),
      pending_(DefaultMaxMsg),
      memoryBound_(HalfOf(PhysicalMemoryBytes())) {
  drainLater_.setSingleShot(true);
  connect(&drainLater_, &QTimer::timeout, this, &TMessageList::DrainPending);
  connect(&wakeUp_, &TCrossThreadWakeUp::WokenUp, this, &TMessageList::WakeUp);
}

std::size_t TMessageList::PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize);
}

void TMessageList::SetPhysicalMemoryForTesting(std::size_t physicalBytes) {
  memoryBound_ = HalfOf(physicalBytes);
}

void TMessageList::AddToBatch(const TIdSysLogMessage& message) { producer_.Add(message); }

void TMessageList::AddToBatch(const TIdSysLogMessage& message, TDateTime received,
                              std::uint16_t port) {
  producer_.Add(message, received, *UserRegionalFormats(), port);
}

void TMessageList::BatchEnd() { WakeUpWhen(producer_.BatchEnd()); }

void TMessageList::WakeUpWhen(bool queueWasEmpty) {
  if (queueWasEmpty) wakeUp_.Post();
}

void TMessageList::WakeUp() {
  // One reading: the main thread may stall between two, and a wait worked
  // out from both could come out negative, which a timer refuses silently.
  const auto sinceDrain = lastDrain_ ? clock_() - *lastDrain_ : MinDrainInterval;
  if (sinceDrain >= MinDrainInterval) {
    DrainPending();
  } else if (!drainLater_.isActive()) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(MinDrainInterval - sinceDrain);
    drainLater_.start(std::clamp(wait, std::chrono::milliseconds{0}, MinDrainInterval));
  }
}

void TMessageList::DrainPending() {
  if (drainsHeld_) return;
  drainLater_.stop();
  lastDrain_ = clock_();
  pending_.Take(taken_);
  if (taken_.Empty()) return;
  // Counted modulo 2^32, like MsgCount itself.
  const auto count = static_cast<std::uint32_t>(taken_.Rows.size()) + taken_.Dropped;
  AppendTaken();
  emit Drained(taken_.Rows);
  Appended(count, taken_.LastReceived);
}

void TMessageList::AppendTaken() {
  const std::uint32_t limit = std::min(maxMsg_, rowBound_);
  const std::uint64_t total = model_.RowCount() + taken_.Rows.size();
  // Rows that the row bound removes beyond those of the limit.
  const std::uint64_t byRowBound =
      std::min<std::uint64_t>(total, maxMsg_) - std::min<std::uint64_t>(total, limit);
  try {
    model_.AppendBatch(taken_.Rows, limit, memoryBound_);
  } catch (const std::bad_alloc&) {
    // No memory for the batch: its rows count as the memory bound's, and the
    // rows held stay as they are.
    boundTrimmed_ += taken_.Rows.size();
    return;
  }
  boundTrimmed_ += byRowBound;
  KeepToMemoryBound();
}

void TMessageList::Appended(std::uint32_t count, TDateTime lastReceived) {
  msgCount_ += count;
  emit PanelTextsChanged(
      QStringLiteral("Empfangen: ") + QString::number(msgCount_),
      QStringLiteral("Letzer Empfang: ") + TextFromBytes(DateTimeText(lastReceived)));
}

void TMessageList::HoldDrains(bool hold) {
  drainsHeld_ = hold;
  // What came meanwhile is drained on the next turn of the event loop, not
  // here: the caller may be a destructor, which must not fail.
  if (!hold) drainLater_.start(0);
}

void TMessageList::KeepToMemoryBound() { model_.TrimToMemory(memoryBound_); }

void TMessageList::TrimList() { model_.TrimList(maxMsg_); }

void TMessageList::Clear() { model_.Clear(); }

void TMessageList::SetMaxMsg(std::uint32_t maxMsg) {
  DrainPending();
  maxMsg_ = maxMsg;
  pending_.SetLimit(maxMsg);
}
