#pragma once

// Lets work that other threads hand to the main thread (MainThreadQueue) run
// from the Qt event loop: while an instance lives, every wake-up posts one
// queued call that serves the queue. Make it on the main thread after the
// QApplication and destroy it before the QApplication goes.
class TMainThreadWakeUp {
 public:
  TMainThreadWakeUp();
  ~TMainThreadWakeUp();
  TMainThreadWakeUp(const TMainThreadWakeUp&) = delete;
  TMainThreadWakeUp& operator=(const TMainThreadWakeUp&) = delete;
};
