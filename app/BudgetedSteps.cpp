/*
 * Runs steps from a single-shot zero timer and measures from Queue to StepEnd how long the loop
 * was busy.
 */
#include "BudgetedSteps.h"

#include <algorithm>
#include <utility>

TBudgetedSteps::TBudgetedSteps(std::function<void()> step) {
  timer_.setSingleShot(true);
  timer_.setInterval(0);
  timer_.callOnTimeout(std::move(step));
}

TBudgetedSteps::TimePoint TBudgetedSteps::StepEnd(TimePoint now) {
  if (queued_ == TimePoint()) return now + StepBudget;
  const auto others = now - queued_;
  queued_ = {};
  // Queued 3 ms ago, the step gets 5 ms; 7 ms ago, it gets 2, not 1.
  return now + std::max<std::chrono::steady_clock::duration>(LeastStep, StepBudget - others);
}

void TBudgetedSteps::Queue() {
  queued_ = clock_();
  timer_.start();
}

void TBudgetedSteps::Cancel() {
  timer_.stop();
  queued_ = {};
}
