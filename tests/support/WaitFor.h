#pragma once

#include <QTest>

// Waits, serving events, until `condition` holds or `timeoutMs` passes.
// A generous bound: the test fails only when the condition never comes true.
template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs = 10000) {
  return QTest::qWaitFor(condition, timeoutMs);
}
