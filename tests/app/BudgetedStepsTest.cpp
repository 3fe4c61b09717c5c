// Steps of long work on the event loop, on a clock the test sets: the budget
// of each step, a step waiting behind other work, a cancelled step, and how
// often what was found is shown.
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "BudgetedSteps.h"
#include "WaitFor.h"

namespace {

using std::chrono::milliseconds;

class BudgetedStepsTest : public ::testing::Test {
 protected:
  BudgetedStepsTest() {
    steps.SetClock([this] { return now; });
  }

  // Serves the events the loop holds now: a zero timer started after them
  // comes after them.
  static void ServeWaitingEvents() {
    bool served = false;
    QTimer last;
    last.setSingleShot(true);
    last.callOnTimeout([&served] { served = true; });
    last.start(0);
    ASSERT_TRUE(WaitFor([&served] { return served; }));
  }

  // Starts a step as the work behind the steps does; records how long it may take.
  void Step() {
    order.push_back("step");
    budgets.push_back(steps.StepEnd(now) - now);
  }

  TBudgetedSteps::TimePoint now{std::chrono::hours(1)};
  TBudgetedSteps steps{[this] { Step(); }};
  std::vector<std::string> order;
  std::vector<std::chrono::steady_clock::duration> budgets;
};

}  // namespace

// A step begun at once has the whole budget; one that waited has what the
// loop left of it, but never less than the least step.
TEST_F(BudgetedStepsTest, AQueuedStepHasTheBudgetLessTheTimeItWaited) {
  EXPECT_EQ(steps.StepEnd(now) - now, milliseconds(8));
  const struct {
    milliseconds waited;
    milliseconds budget;
  } cases[] = {{milliseconds(0), milliseconds(8)},
               {milliseconds(3), milliseconds(5)},
               {milliseconds(6), milliseconds(2)},
               {milliseconds(7), milliseconds(2)},
               {milliseconds(500), milliseconds(2)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.waited.count());
    budgets.clear();
    steps.Queue();
    now += c.waited;
    ASSERT_TRUE(WaitFor([this] { return !budgets.empty(); }));
    EXPECT_EQ(budgets, std::vector<std::chrono::steady_clock::duration>{c.budget});
    // The wait counts for that step alone.
    EXPECT_EQ(steps.StepEnd(now) - now, milliseconds(8));
  }
}

// A step queued comes after the work the loop already holds, never within
// Queue itself, and that work's time is taken from its budget.
TEST_F(BudgetedStepsTest, AStepWaitsBehindTheWorkTheLoopHolds) {
  QTimer repaint;
  repaint.setSingleShot(true);
  repaint.callOnTimeout([this] {
    order.push_back("repaint");
    now += milliseconds(5);
  });
  repaint.start(0);
  steps.Queue();
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(steps.Queued());
  ASSERT_TRUE(WaitFor([this] { return !budgets.empty(); }));
  EXPECT_EQ(order, (std::vector<std::string>{"repaint", "step"}));
  EXPECT_EQ(budgets.front(), milliseconds(3));
  EXPECT_FALSE(steps.Queued());
}

// A cancelled step never comes, and the time it waited is no step's loss;
// queued again, it comes once.
TEST_F(BudgetedStepsTest, ACancelledStepNeverComes) {
  steps.Queue();
  now += milliseconds(6);
  steps.Cancel();
  EXPECT_FALSE(steps.Queued());
  ServeWaitingEvents();
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(steps.StepEnd(now) - now, milliseconds(8));

  steps.Queue();
  steps.Cancel();
  steps.Queue();
  ServeWaitingEvents();
  ServeWaitingEvents();
  EXPECT_EQ(order.size(), 1u);
}

TEST_F(BudgetedStepsTest, WhatIsFoundIsShownAtMostEvery250Milliseconds) {
  steps.Shown();
  EXPECT_FALSE(steps.ShowDue(now));
  EXPECT_FALSE(steps.ShowDue(now + milliseconds(249)));
  EXPECT_TRUE(steps.ShowDue(now + milliseconds(250)));
  now += milliseconds(400);
  steps.Shown();
  EXPECT_FALSE(steps.ShowDue(now + milliseconds(249)));
}
