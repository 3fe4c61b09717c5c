#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdint>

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
class TMessageList : public QObject {
  Q_OBJECT

 public:
  static constexpr std::uint32_t DefaultMaxMsg = 1000;
  // Under a flood the list is updated at most this often, so that repainting
  // the view leaves the event loop free; a row after a quiet spell shows at once.
  static constexpr std::chrono::milliseconds MinDrainInterval{40};
  // A batch taken with more rows than this does not go back to the queue as
  // storage: the queue's rows are reserved for whole datagrams, so keeping the
  // slots of a rare huge batch would hold megabytes for nothing.
  static constexpr std::size_t KeptBatchSlots = 4096;

  explicit TMessageList(QObject* parent = nullptr);

  // The listener thread (one thread at a time). Adds the row of `message`,
  // received now, to the batch in hand; the main thread sees it only after
  // BatchEnd. Allocates nothing once warmed up.
  void AddToBatch(const TIdSysLogMessage& message);
  // The same, received at `received`, in the user's formats in force.
  void AddToBatch(const TIdSysLogMessage& message, TDateTime received);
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

  // Main thread. Removes the oldest rows until at most MaxMsg are held.
  void TrimList();
  // Main thread. Removes all rows; MsgCount and the panel texts stay.
  void Clear();

  std::uint32_t MaxMsg() const { return maxMsg_; }
  // Rows already queued are appended under the former limit first, as they
  // would have been had they arrived before the change. Does not trim.
  void SetMaxMsg(std::uint32_t maxMsg);
  std::uint32_t MsgCount() const { return msgCount_; }
  void SetMsgCount(std::uint32_t msgCount) { msgCount_ = msgCount; }

  TSyslogListModel* Model() { return &model_; }
  const TSyslogListModel* Model() const { return &model_; }

 signals:
  // "Empfangen: <MsgCount>" and "Letzer Empfang: <time of the newest row>",
  // the texts of status panels 1 and 2, after rows were appended.
  void PanelTextsChanged(const QString& received, const QString& lastReceived);

 private:
  void WakeUp();
  void WakeUpWhen(bool queueWasEmpty);
  void Appended(std::uint32_t count, TDateTime lastReceived);

  TSyslogListModel model_;
  TPendingRows pending_;
  TRowProducer producer_{pending_};
  // The batch taken last; its storage goes back to the queue at the next take.
  TPendingRows::Taken taken_;
  std::uint32_t maxMsg_ = DefaultMaxMsg;
  std::uint32_t msgCount_ = 0;
  QElapsedTimer sinceDrain_;
  QTimer drainLater_;
  TCrossThreadWakeUp wakeUp_;
};
