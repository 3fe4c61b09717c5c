#pragma once

#include <QObject>

class QSocketNotifier;

// Wakes the thread that made it from any other thread without allocating and
// without waiting: an eventfd that a QSocketNotifier watches in that thread's
// event loop. Posting a queued call instead would allocate an event and a slot
// object on the posting thread every time.
class TCrossThreadWakeUp : public QObject {
  Q_OBJECT

 public:
  // Raises std::system_error when the system gives no eventfd.
  explicit TCrossThreadWakeUp(QObject* parent = nullptr);
  ~TCrossThreadWakeUp() override;

  // Any thread. Wake-ups posted before the event loop comes round raise
  // WokenUp once.
  void Post() noexcept;

 signals:
  // On the thread that made this object.
  void WokenUp();

 private:
  void Serve();

  int eventFd_;
  QSocketNotifier* notifier_;
};
