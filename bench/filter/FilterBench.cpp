// Refiltering benchmark: 1,000,000 rows of a realistic mix are held in the
// message list, shown through the filter model in a list view (offscreen).
// A substring filter, a regular expression and then a column condition (only
// the rows of one host, as its cell's context menu asks) are put in force, as
// the filter bar does, and the event loop is served until every row is tested.
// Prints the wall time of each refilter and the longest single step of the
// event loop meanwhile (the first step runs inside the change itself), and
// apart from it the longest step while the view then lays out and paints
// what was found last.
//
// With --repeat=R each refilter runs R times and the run of median wall time
// is reported (the longest step is the longest of all runs).
//
//   filter_bench [--rows=N] [--repeat=R] [--no-view]      (N defaults to 1000000)

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "PackedRows.h"
#include "RealisticRows.h"
#include "RowFilter.h"
#include "SyslogFilterModel.h"
#include "SyslogListModel.h"
#include "SyslogListView.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Outcome {
  double totalMs = 0;
  double cpuMs = 0;  // of this thread: the wall time less the waits for a CPU
  double maxStepMs = 0;
  // The longest step while the view shows the outcome, after the test.
  double maxSettleStepMs = 0;
  std::size_t shown = 0;
};

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

Outcome Refilter(TSyslogFilterModel& model, const TFilterSettings& settings) {
  // Back to every row first, as closing the bar does.
  model.SetFilter(nullptr);
  // Lets the view lay out and paint every row before the change is timed.
  const Clock::time_point settle = Clock::now();
  while (MsSince(settle) < 500) QCoreApplication::processEvents();
  Outcome outcome;
  const double cpuStart = ThreadCpuMs();
  const Clock::time_point start = Clock::now();
  model.SetFilter(std::make_shared<TRowFilter>(settings));
  outcome.maxStepMs = MsSince(start);
  while (model.Testing()) {
    const Clock::time_point step = Clock::now();
    QCoreApplication::processEvents();
    outcome.maxStepMs = std::max(outcome.maxStepMs, MsSince(step));
  }
  outcome.totalMs = MsSince(start);
  outcome.cpuMs = ThreadCpuMs() - cpuStart;
  outcome.shown = model.ShownCount();
  // The view lays out and paints the rows found last only after the test is
  // done: told apart, since that is the view's cost, not the filter's.
  const Clock::time_point settled = Clock::now();
  while (MsSince(settled) < 300) {
    const Clock::time_point step = Clock::now();
    QCoreApplication::processEvents();
    outcome.maxSettleStepMs = std::max(outcome.maxSettleStepMs, MsSince(step));
  }
  return outcome;
}

Outcome MedianRefilter(TSyslogFilterModel& model, const TFilterSettings& settings,
                       std::size_t repeat) {
  std::vector<Outcome> runs;
  for (std::size_t i = 0; i < repeat; ++i) runs.push_back(Refilter(model, settings));
  double maxStepMs = 0;
  double maxSettleStepMs = 0;
  for (const Outcome& run : runs) {
    maxStepMs = std::max(maxStepMs, run.maxStepMs);
    maxSettleStepMs = std::max(maxSettleStepMs, run.maxSettleStepMs);
  }
  std::sort(runs.begin(), runs.end(),
            [](const Outcome& a, const Outcome& b) { return a.totalMs < b.totalMs; });
  Outcome median = runs[runs.size() / 2];
  median.maxStepMs = maxStepMs;
  median.maxSettleStepMs = maxSettleStepMs;
  return median;
}

std::size_t NumberArgument(int argc, char** argv, const char* prefix, std::size_t fallback) {
  const std::size_t length = std::strlen(prefix);
  std::size_t value = fallback;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix, length) == 0) {
      value = std::strtoull(argv[i] + length, nullptr, 10);
    }
  }
  return value > 0 ? value : fallback;
}

bool WithoutView(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-view") == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::size_t rowCount = NumberArgument(argc, argv, "--rows=", 1000000);
  const std::size_t repeat = NumberArgument(argc, argv, "--repeat=", 1);
  TSyslogListModel rows;
  {
    TPackedRows mix;
    for (const TSyslogRow& row : RealisticRows(rowCount, 4711)) mix.Append(row);
    rows.AppendBatch(mix, static_cast<std::uint32_t>(rowCount));
  }
  TSyslogFilterModel model(&rows);
  TSyslogListView view(&model);
  view.resize(900, 600);
  if (!WithoutView(argc, argv)) view.show();
  QCoreApplication::processEvents();

  TFilterSettings substring;
  substring.Text = QStringLiteral("HOST07");
  TFilterSettings expression;
  expression.Text = QStringLiteral("disk fail(ed|ure) on sd[a-z]");
  expression.RegularExpression = true;
  TFilterSettings column;
  column.Conditions.push_back({2, QStringLiteral("host07"), true});

  const Outcome bySubstring = MedianRefilter(model, substring, repeat);
  std::printf(
      "substring %s: %zu of %zu rows in %.1f ms (CPU %.1f ms), longest step %.1f ms, "
      "then %.1f ms while the view shows them\n",
      qPrintable(substring.Text), bySubstring.shown, rowCount, bySubstring.totalMs,
      bySubstring.cpuMs, bySubstring.maxStepMs, bySubstring.maxSettleStepMs);
  const Outcome byExpression = MedianRefilter(model, expression, repeat);
  std::printf(
      "regular expression %s: %zu of %zu rows in %.1f ms (CPU %.1f ms), longest step %.1f ms, "
      "then %.1f ms while the view shows them\n",
      qPrintable(expression.Text), byExpression.shown, rowCount, byExpression.totalMs,
      byExpression.cpuMs, byExpression.maxStepMs, byExpression.maxSettleStepMs);
  const Outcome byColumn = MedianRefilter(model, column, repeat);
  std::printf(
      "column Hostname = %s: %zu of %zu rows in %.1f ms (CPU %.1f ms), longest step %.1f ms, "
      "then %.1f ms while the view shows them\n",
      qPrintable(column.Conditions.front().Value), byColumn.shown, rowCount, byColumn.totalMs,
      byColumn.cpuMs, byColumn.maxStepMs, byColumn.maxSettleStepMs);
  std::printf("filter rows=%zu substring_ms=%.1f regex_ms=%.1f max_step_ms=%.1f column_ms=%.1f\n",
              rowCount, bySubstring.totalMs, byExpression.totalMs,
              std::max({bySubstring.maxStepMs, byExpression.maxStepMs, byColumn.maxStepMs}),
              byColumn.totalMs);
  return 0;
}
