// The main thread's cost of one wake-up under a flood: a batch of rows appended
// to a full list of MaxMsg 1000 rows, with the oldest ones trimmed; once on the
// bare model, once with the list view shown (offscreen) and repainted, and
// once taken from the hand-off queue as the list drains it. `allocs/row`
// counts the heap allocations of the measured part per appended row.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>

#include "AllocationCounter.h"
#include "MessageList.h"
#include "PendingRows.h"
#include "SyslogListView.h"

namespace {

constexpr std::uint32_t kMaxMsg = 1000;

std::deque<TSyslogRow> Batch(std::int64_t count, std::uint64_t& next) {
  std::deque<TSyslogRow> rows;
  for (std::int64_t i = 0; i < count; ++i) {
    TSyslogRow row;
    row.Texts = {"3/5/24 10:00:00 am",
                 "127.0.0.1",
                 "loadhost",
                 "134",
                 "local use 0  (local0)",
                 "Informational: informational messages",
                 "bench[4711]: message " + std::to_string(next++) + std::string(60, 'x')};
    rows.push_back(std::move(row));
  }
  return rows;
}

void SetCounters(benchmark::State& state, std::uint64_t allocations) {
  const auto rows = static_cast<double>(state.iterations() * state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["allocs/row"] = benchmark::Counter(static_cast<double>(allocations) / rows);
}

void BM_AppendBatchToModel(benchmark::State& state) {
  TSyslogListModel model;
  std::uint64_t next = 0;
  std::deque<TSyslogRow> full = Batch(kMaxMsg, next);
  model.AppendBatch(full, kMaxMsg);
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::deque<TSyslogRow> rows = Batch(state.range(0), next);
    state.ResumeTiming();
    const std::uint64_t before = AllocationCount();
    model.AppendBatch(rows, kMaxMsg);
    allocations += AllocationCount() - before;
  }
  SetCounters(state, allocations);
}
BENCHMARK(BM_AppendBatchToModel)->Arg(1)->Arg(100)->Arg(1000);

void BM_DrainPendingIntoModel(benchmark::State& state) {
  TSyslogListModel model;
  model.Reserve(kMaxMsg);
  TPendingRows pending(kMaxMsg);
  TPendingRows::Taken taken;
  std::uint64_t next = 0;
  model.AppendBatch(Batch(kMaxMsg, next), kMaxMsg);
  const std::deque<TSyslogRow> templates = Batch(state.range(0), next);
  TRowRing rows;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const TSyslogRow& one : templates) rows.PushBack() = one;
    pending.Push(rows);
    state.ResumeTiming();
    const std::uint64_t before = AllocationCount();
    pending.Take(taken);
    model.AppendBatch(taken.Rows, kMaxMsg);
    allocations += AllocationCount() - before;
  }
  SetCounters(state, allocations);
}
BENCHMARK(BM_DrainPendingIntoModel)->Arg(1)->Arg(100)->Arg(1000);

void BM_AppendBatchToShownView(benchmark::State& state) {
  TSyslogListModel model;
  TSyslogListView view(&model);
  view.resize(738, 440);
  view.show();
  std::uint64_t next = 0;
  std::deque<TSyslogRow> full = Batch(kMaxMsg, next);
  model.AppendBatch(full, kMaxMsg);
  std::uint64_t allocations = 0;
  QCoreApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    std::deque<TSyslogRow> rows = Batch(state.range(0), next);
    state.ResumeTiming();
    const std::uint64_t before = AllocationCount();
    model.AppendBatch(rows, kMaxMsg);
    view.viewport()->repaint();  // the layout and the paint that one wake-up causes
    QCoreApplication::processEvents();
    allocations += AllocationCount() - before;
  }
  SetCounters(state, allocations);
}
BENCHMARK(BM_AppendBatchToShownView)->Arg(1)->Arg(100)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
