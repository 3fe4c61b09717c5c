#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

// Long work done on the event loop in steps, each within a time budget, so
// that the window keeps answering. A step queued behind other work of the
// loop (a repaint, rows arriving) shares its budget with that work, so that
// both stay within a frame, yet still gets LeastStep. What the steps find is
// shown at most every ShowInterval: each showing repaints the view, which
// costs more than a step. Main thread only.
class TBudgetedSteps {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds StepBudget{8};
  static constexpr std::chrono::milliseconds LeastStep{2};
  static constexpr std::chrono::milliseconds ShowInterval{250};

  // `step` is called for each queued step when the event loop reaches it.
  explicit TBudgetedSteps(std::function<void()> step);

  // The clock the budget is kept by; the steady clock unless set.
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  TimePoint Now() const { return clock_(); }

  // Begins a step at `now` and returns when it is to end: StepBudget after
  // `now`, less what the event loop did since the step was queued.
  TimePoint StepEnd(TimePoint now);
  // Queues a step behind the work the event loop holds.
  void Queue();
  // The queued step, if any, does not come.
  void Cancel();
  // True while a step is queued.
  bool Queued() const { return timer_.isActive(); }

  // What was found is shown as of now.
  void Shown() { lastShown_ = clock_(); }
  // True when ShowInterval has passed by `now` since the last showing.
  bool ShowDue(TimePoint now) const { return now - lastShown_ >= ShowInterval; }

 private:
  Clock clock_ = [] { return std::chrono::steady_clock::now(); };
  QTimer timer_;
  // When the waiting step was queued; none while no step waits.
  TimePoint queued_;
  TimePoint lastShown_;
};
