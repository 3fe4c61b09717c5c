// Refiltering benchmark: 1,000,000 rows of a realistic mix are held in the
// message list, shown through the filter model in a list view (offscreen).
// A substring filter and then a regular expression are put in force, as the
// filter bar does, and the event loop is served until every row is tested.
// Prints the wall time of each refilter and the longest single step of the
// event loop meanwhile (the first step runs inside the change itself).
//
//   filter_bench [--rows=N] [--no-view]      (N defaults to 1000000)

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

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
  return outcome;
}

std::size_t RowsFromArguments(int argc, char** argv) {
  std::size_t rows = 1000000;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rows=", 7) == 0) rows = std::strtoull(argv[i] + 7, nullptr, 10);
  }
  return rows > 0 ? rows : 1000000;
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
  const std::size_t rowCount = RowsFromArguments(argc, argv);
  TSyslogListModel rows;
  {
    std::deque<TSyslogRow> mix = RealisticRows(rowCount, 4711);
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

  const Outcome bySubstring = Refilter(model, substring);
  std::printf("substring %s: %zu of %zu rows in %.1f ms (CPU %.1f ms), longest step %.1f ms\n",
              qPrintable(substring.Text), bySubstring.shown, rowCount, bySubstring.totalMs,
              bySubstring.cpuMs, bySubstring.maxStepMs);
  const Outcome byExpression = Refilter(model, expression);
  std::printf(
      "regular expression %s: %zu of %zu rows in %.1f ms (CPU %.1f ms), longest step %.1f ms\n",
      qPrintable(expression.Text), byExpression.shown, rowCount, byExpression.totalMs,
      byExpression.cpuMs, byExpression.maxStepMs);
  std::printf("filter rows=%zu substring_ms=%.1f regex_ms=%.1f max_step_ms=%.1f\n", rowCount,
              bySubstring.totalMs, byExpression.totalMs,
              std::max(bySubstring.maxStepMs, byExpression.maxStepMs));
  return 0;
}
