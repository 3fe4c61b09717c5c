#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "CrossThreadWakeUp.h"
#include "PendingRows.h"
#include "RowProducer.h"
#include "SyslogListModel.h"
#include "SyslogRow.h"

class TIdSysLogMessage;

// The bounded message list with its hand-off from the listener thread: the
// rows (Model()), the row limit MaxMsg and the message counter MsgCount.
//
// Threads: AddToBatch and BatchEnd may be called from any thread, one thread
// at a time; everything else runs on the thread that owns this object (the
// main thread).
// The listener must be stopped before this object is destroyed.
//
// Every wake-up ends in a drain or in an armed drain timer, whatever the
// clock did meanwhile (while drains are held, their release arms it): the
// listener posts a wake-up only when it turns the queue from empty to
// non-empty, so a wake-up that left rows queued with no drain to come would
// freeze the list for good.
class TMessageList : public QObject {
  Q_OBJECT

 public:
  static constexpr std::uint32_t DefaultMaxMsg = 1000;
  // Under a flood the list is updated at most this often, so that repainting
  // the view leaves the event loop free; a row after a quiet spell shows at once.
  static constexpr std::chrono::milliseconds MinDrainInterval{40};
  // The most rows held, whatever the limit: a list view places its rows at
  // int pixel positions, which overflow beyond about 160 million rows of the
  // usual height; this leaves room for rows up to 32 pixels high.
  static constexpr std::uint32_t RowBound = 64 * 1024 * 1024;

  // The clock that spaces the drains: steady, in any unit.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit TMessageList(QObject* parent = nullptr);

  // The listener thread (one thread at a time). Adds the row of `message`,
  // received now, to the batch in hand; the main thread sees it only after
  // BatchEnd. Allocates nothing once warmed up.
  void AddToBatch(const TIdSysLogMessage& message);
  // The same, received at `received`, in the user's formats in force.
  void AddToBatch(const TIdSysLogMessage& message, TDateTime received, std::uint16_t port = 0);
  // Queues the batch's rows under one lock and, when the queue was empty,
  // posts one wake-up to the main thread, which runs DrainPending then, or
  // MinDrainInterval after the previous one. Never waits for the main thread
  // and never touches the model or a widget. The caller ends every batch it
  // began, before this object goes.
  void BatchEnd();

  // Main thread. Appends every queued row in order under one update of the
  // views, trimmed to MaxMsg, counts each row (also those that the queue's
  // bound left out) and reports the panel texts. Nothing queued: does nothing.
  void DrainPending();

  // Main thread. While held, queued rows stay queued and the rows do not
  // change, so that they can be read with events served meanwhile (a save
  // that shows its progress). Releasing drains what came meanwhile.
  void HoldDrains(bool hold);
  // Main thread. Removes the oldest rows until at most MaxMsg are held.
  void TrimList();
  // Main thread. Removes all rows; MsgCount and the panel texts stay.
  void Clear();

  // Any thread (the listener): true while the hand-off holds as many rows as
  // it takes before a sender that can wait should (TPendingRows::Full).
  bool HandOffFull() const { return pending_.Full(); }

  std::uint32_t MaxMsg() const { return maxMsg_; }
  // Rows already queued are appended under the former limit first, as they
  // would have been had they arrived before the change. Does not trim.
  void SetMaxMsg(std::uint32_t maxMsg);
  std::uint32_t MsgCount() const { return msgCount_; }
  // Rows removed from the front, or not appended, because the list reached
  // its memory bound (half of the machine's physical memory, so that a limit
  // too large for the machine trims the oldest rows instead of getting the
  // program killed) or RowBound, or because their storage could not be had.
  std::uint64_t MemoryTrimmed() const { return model_.LeftForMemory() + boundTrimmed_; }
  std::size_t MemoryBound() const { return memoryBound_; }
  // For tests only: a small bound to reach.
  void SetMemoryBoundForTesting(std::size_t bytes) { memoryBound_ = bytes; }
  // The machine's physical memory in bytes; 0 when unknown.
  static std::size_t PhysicalMemoryBytes();
  // For tests only: the bound as on a machine of `physicalBytes` (0: unknown).
  void SetPhysicalMemoryForTesting(std::size_t physicalBytes);
  // For tests only: a small row bound to reach.
  void SetRowBoundForTesting(std::uint32_t rows) { rowBound_ = rows; }
  void SetMsgCount(std::uint32_t msgCount) { msgCount_ = msgCount; }
  // For tests only: a clock that jumps.
  void SetClockForTesting(Clock clock) { clock_ = std::move(clock); }

  TSyslogListModel* Model() { return &model_; }
  const TSyslogListModel* Model() const { return &model_; }

 signals:
  // "Empfangen: <MsgCount>" and "Letzer Empfang: <time of the newest row>",
  // the texts of status panels 1 and 2, after rows were appended.
  void PanelTextsChanged(const QString& received, const QString& lastReceived);
  // The rows of a drain, all that arrived since the one before (also those
  // that the limit leaves out of the list), before the panel texts change.
  void Drained(const TPackedRows& rows);

 private:
  void WakeUp();
  void WakeUpWhen(bool queueWasEmpty);
  void Appended(std::uint32_t count, TDateTime lastReceived);
  void AppendTaken();
  void KeepToMemoryBound();

  TSyslogListModel model_;
  TPendingRows pending_;
  TRowProducer producer_{pending_};
  // The batch taken last; its storage goes back to the queue at the next take.
  TPendingRows::Taken taken_;
  std::uint32_t maxMsg_ = DefaultMaxMsg;
  std::uint32_t msgCount_ = 0;
  std::size_t memoryBound_;
  bool drainsHeld_ = false;
  // Rows that RowBound removed, and rows whose storage could not be had.
  std::uint64_t boundTrimmed_ = 0;
  std::uint32_t rowBound_ = RowBound;
  Clock clock_ = [] { return std::chrono::steady_clock::now(); };
  // When the last drain ran; none before the first.
  std::optional<std::chrono::steady_clock::time_point> lastDrain_;
  QTimer drainLater_;
  TCrossThreadWakeUp wakeUp_;
};
