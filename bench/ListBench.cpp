// The main thread's cost of one wake-up under a flood: a batch of rows appended
// to a full list of MaxMsg 1000 rows, with the oldest ones trimmed; once on the
// bare model, once with the list view shown (offscreen) and repainted, and
// once taken from the hand-off queue as the list drains it. `allocs/row`
// counts the heap allocations of the measured part per appended row.
//
// Then the list at 1,000,000 rows of a realistic mix (message texts of 20 to
// 1000 bytes, about 120 on average): `bytes_per_row` is the storage the list
// holds per row against `text_bytes_per_row`, the bytes of the row's seven
// texts, and `datagram_bytes_per_row`, the bytes of the datagram that each row
// keeps packed beside its texts; a batch of 1,000 rows appended to the full list; clearing it and
// lowering its limit to 1,000 with the view shown; a font change with the
// view shown; a drain into it at the memory bound; and saving it as CSV.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QScrollBar>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "AllocationCounter.h"
#include "IdSysLogMessage.h"
#include "ListModelSource.h"
#include "ListWriter.h"
#include "MessageList.h"
#include "PackedRows.h"
#include "PendingRows.h"
#include "RowDatagram.h"
#include "RowFilter.h"
#include "SharedRowTexts.h"
#include "SyslogFilterModel.h"
#include "SyslogListView.h"
#include "TextFileWriter.h"

namespace {

constexpr std::uint32_t kMaxMsg = 1000;
constexpr std::uint32_t kMillion = 1000000;

TPackedRows Batch(std::int64_t count, std::uint64_t& next) {
  TPackedRows rows;
  for (std::int64_t i = 0; i < count; ++i) {
    TSyslogRow row;
    row.Texts = {"3/5/24 10:00:00 am",
                 "127.0.0.1",
                 "loadhost",
                 "134",
                 "local use 0  (local0)",
                 "Informational: informational messages",
                 "bench[4711]: message " + std::to_string(next++) + std::string(60, 'x')};
    rows.Append(row);
  }
  return rows;
}

// Rows as the listener makes them: texts of senders, hosts and messages that
// vary, most messages short, a few up to 1000 bytes; shared vocabulary texts.
class RealisticRows {
 public:
  void AppendTo(TPackedRows& rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t n = next_++;
      // 92 % from 20 to 140 bytes, 8 % from 140 to 1000: about 120 on average.
      const std::size_t length =
          random_() % 100 < 92 ? 20 + random_() % 121 : 140 + random_() % 861;
      message_.assign("app[" + std::to_string(n % 65536) + "]: ");
      message_.resize(std::max(length, message_.size()), 'm');
      sender_ = "192.168." + std::to_string(n % 7) + "." + std::to_string(n % 251);
      host_ = "sw-access-" + std::to_string(n % 40);
      TRowTexts texts;
      texts.Texts = {"16.12.2026 10:00:00", sender_, host_, "134", "", "", message_};
      texts.Shared[4] = SharedFacilityText(sfLocalUseZero);
      texts.Shared[5] = SharedSeverityText(slInformational);
      texts.Texts[4] = SharedText(texts.Shared[4]);
      texts.Texts[5] = SharedText(texts.Shared[5]);
      texts.Received = static_cast<double>(n);
      for (const std::string_view text : texts.Texts) textBytes_ += text.size();
      datagram_.assign(kDatagramHead);
      datagram_.append(host_).append(" ").append(message_);
      datagramBytes_ += datagram_.size();
      const TDatagramPiece pieces[] = {{kDatagramHead.size(), 2},
                                       {kDatagramHead.size() + host_.size() + 1, 6}};
      texts.Datagram = packer_.Pack(datagram_, 514, texts, pieces);
      rows.Append(texts);
    }
  }
  double TextBytesPerRow() const { return PerRow(textBytes_); }
  double DatagramBytesPerRow() const { return PerRow(datagramBytes_); }

 private:
  static constexpr std::string_view kDatagramHead = "<134>Dec 16 10:00:00 ";

  double PerRow(std::uint64_t bytes) const {
    return next_ == 0 ? 0 : static_cast<double>(bytes) / static_cast<double>(next_);
  }

  std::mt19937_64 random_{42};
  std::uint64_t next_ = 0;
  std::uint64_t textBytes_ = 0;
  std::uint64_t datagramBytes_ = 0;
  std::string message_, sender_, host_, datagram_;
  TDatagramPacker packer_;
};

// Fills `model` to `count` rows in batches of 10,000, as drains would.
void Fill(TSyslogListModel& model, RealisticRows& source, std::size_t count, std::uint32_t limit) {
  TPackedRows batch;
  while (model.RowCount() < count) {
    batch.Clear();
    source.AppendTo(batch, std::min<std::size_t>(10000, count - model.RowCount()));
    model.AppendBatch(batch, limit);
  }
}

void SetCounters(benchmark::State& state, std::uint64_t allocations) {
  const auto rows = static_cast<double>(state.iterations() * state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["allocs/row"] = benchmark::Counter(static_cast<double>(allocations) / rows);
}

void BM_AppendBatchToModel(benchmark::State& state) {
  TSyslogListModel model;
  std::uint64_t next = 0;
  const TPackedRows full = Batch(kMaxMsg, next);
  model.AppendBatch(full, kMaxMsg);
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const TPackedRows rows = Batch(state.range(0), next);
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
  TPendingRows pending(kMaxMsg);
  TPendingRows::Taken taken;
  std::uint64_t next = 0;
  model.AppendBatch(Batch(kMaxMsg, next), kMaxMsg);
  const TPackedRows templates = Batch(state.range(0), next);
  TPackedRows batch;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    batch.Append(templates, 0, templates.size());
    pending.Push(batch);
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
  TSyslogFilterModel shown(&model);
  TSyslogListView view(&shown);
  view.resize(738, 440);
  view.show();
  std::uint64_t next = 0;
  const TPackedRows full = Batch(kMaxMsg, next);
  model.AppendBatch(full, kMaxMsg);
  std::uint64_t allocations = 0;
  QCoreApplication::processEvents();
  for (auto _ : state) {
    state.PauseTiming();
    const TPackedRows rows = Batch(state.range(0), next);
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

// The list's storage per row at a million rows.
void BM_MillionRowsStorage(benchmark::State& state) {
  for (auto _ : state) {
    TSyslogListModel model;
    RealisticRows source;
    Fill(model, source, kMillion, kMillion);
    state.counters["bytes_per_row"] =
        static_cast<double>(model.MemoryBytes()) / static_cast<double>(model.RowCount());
    state.counters["text_bytes_per_row"] = source.TextBytesPerRow();
    state.counters["datagram_bytes_per_row"] = source.DatagramBytesPerRow();
  }
}
BENCHMARK(BM_MillionRowsStorage)->Iterations(1)->Unit(benchmark::kMillisecond);

// A batch of 1,000 rows appended to the full list of a million, which trims
// as many: the main thread's share of a drain, without the view.
void BM_AppendBatchToMillion(benchmark::State& state) {
  TSyslogListModel model;
  RealisticRows source;
  Fill(model, source, kMillion, kMillion);
  TPackedRows batch;
  for (auto _ : state) {
    state.PauseTiming();
    batch.Clear();
    source.AppendTo(batch, 1000);
    state.ResumeTiming();
    model.AppendBatch(batch, kMillion);
  }
  state.counters["rows"] = static_cast<double>(model.RowCount());
}
BENCHMARK(BM_AppendBatchToMillion)->Unit(benchmark::kMicrosecond);

// The same with the view shown, scrolled to the end and repainted.
void BM_AppendBatchToMillionShownView(benchmark::State& state) {
  TSyslogListModel model;
  TSyslogFilterModel shown(&model);
  TSyslogListView view(&shown);
  view.resize(738, 440);
  view.show();
  RealisticRows source;
  Fill(model, source, kMillion, kMillion);
  view.scrollToBottom();
  QCoreApplication::processEvents();
  TPackedRows batch;
  for (auto _ : state) {
    state.PauseTiming();
    batch.Clear();
    source.AppendTo(batch, 1000);
    state.ResumeTiming();
    model.AppendBatch(batch, kMillion);
    view.scrollToBottom();
    view.viewport()->repaint();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_AppendBatchToMillionShownView)->Unit(benchmark::kMillisecond);

// The same through a filter in force, which lets one host of 40 through
// (range 0) or eleven of them (range 1): rows leaving the front and rows
// arriving that pass no longer come in equal numbers.
void BM_AppendBatchToMillionShownFilteredView(benchmark::State& state) {
  TSyslogListModel model;
  TSyslogFilterModel shown(&model);
  TSyslogListView view(&shown);
  view.resize(738, 440);
  view.show();
  RealisticRows source;
  Fill(model, source, kMillion, kMillion);
  TFilterSettings settings;
  settings.Text =
      state.range(0) == 0 ? QStringLiteral("sw-access-7") : QStringLiteral("sw-access-1");
  shown.SetFilter(std::make_shared<TRowFilter>(settings));
  while (shown.Testing()) QCoreApplication::processEvents();
  view.scrollToBottom();
  QCoreApplication::processEvents();
  TPackedRows batch;
  for (auto _ : state) {
    state.PauseTiming();
    batch.Clear();
    source.AppendTo(batch, 1000);
    state.ResumeTiming();
    model.AppendBatch(batch, kMillion);
    view.scrollToBottom();
    view.viewport()->repaint();
    QCoreApplication::processEvents();
  }
  state.counters["shown"] = static_cast<double>(shown.ShownCount());
}
BENCHMARK(BM_AppendBatchToMillionShownFilteredView)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A drain of 1,000 rows into a list of a million at its memory bound (limit
// 4294967295, the bound being what the million rows hold), with the view
// shown, scrolled to the end and repainted: as many bytes leave the front as
// the batch brings.
void BM_DrainAtMemoryBoundShownView(benchmark::State& state) {
  TMessageList list;
  list.SetMaxMsg(UINT32_MAX);
  TSyslogFilterModel shown(list.Model());
  TSyslogListView view(&shown);
  view.resize(738, 440);
  view.show();
  RealisticRows source;
  Fill(*list.Model(), source, kMillion, UINT32_MAX);
  list.SetMemoryBoundForTesting(list.Model()->MemoryBytes());
  view.scrollToBottom();
  QCoreApplication::processEvents();
  TIdSysLogMessage message(nullptr);
  std::mt19937_64 random(7);
  std::uint64_t next = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 1000; ++i) {
      message.Msg().SetText("app[1]: drained " + std::to_string(next++) +
                            std::string(random() % 200, 'm'));
      list.AddToBatch(message, 0);
    }
    list.BatchEnd();
    state.ResumeTiming();
    list.DrainPending();
    view.scrollToBottom();
    view.viewport()->repaint();
    QCoreApplication::processEvents();
  }
  state.counters["rows"] = static_cast<double>(list.Model()->RowCount());
  state.counters["trimmed_per_drain"] =
      static_cast<double>(list.MemoryTrimmed()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DrainAtMemoryBoundShownView)->Unit(benchmark::kMillisecond);

// "Meldungen löschen" (range 0) and lowering the limit to 1,000 (range 1) on
// a million rows, with the view shown and repainted afterwards.
void BM_RemoveFromMillionShownView(benchmark::State& state) {
  TMessageList list;
  TSyslogFilterModel shown(list.Model());
  TSyslogListView view(&shown);
  view.resize(738, 440);
  view.show();
  RealisticRows source;
  list.SetMaxMsg(kMillion);
  for (auto _ : state) {
    state.PauseTiming();
    list.SetMaxMsg(kMillion);
    Fill(*list.Model(), source, kMillion, kMillion);
    view.scrollToBottom();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    if (state.range(0) == 0) {
      list.Clear();
    } else {
      list.SetMaxMsg(1000);
      list.TrimList();
    }
    view.viewport()->repaint();
    QCoreApplication::processEvents();
  }
  state.SetLabel(state.range(0) == 0 ? "clear" : "limit 1000");
}
BENCHMARK(BM_RemoveFromMillionShownView)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A font change with a million rows, with the view shown and repainted: the
// height of every row changes at once.
void BM_FontChangeMillionShownView(benchmark::State& state) {
  TSyslogListModel model;
  TSyslogFilterModel shown(&model);
  TSyslogListView view(&shown);
  view.resize(738, 440);
  view.show();
  RealisticRows source;
  Fill(model, source, kMillion, kMillion);
  view.scrollToBottom();
  QCoreApplication::processEvents();
  QFont font = view.font();
  const int size = font.pointSize();
  int change = 0;
  int heights = 0;
  for (auto _ : state) {
    // Sizes far enough apart that the rows' height changes every time.
    font.setPointSize(size + 4 * (change++ % 2));
    view.setFont(font);
    view.viewport()->repaint();
    QCoreApplication::processEvents();
    heights += view.rowHeight(0);
  }
  state.counters["mean_row_height"] = heights / static_cast<double>(change);
}
BENCHMARK(BM_FontChangeMillionShownView)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Saving the million rows as CSV, from creating the file to closing it.
void BM_SaveMillionCsv(benchmark::State& state) {
  TSyslogListModel model;
  RealisticRows source;
  Fill(model, source, kMillion, kMillion);
  const std::string path =
      (std::filesystem::temp_directory_path() / "list_bench_million.csv").string();
  for (auto _ : state) {
    TTextFileWriter file;
    if (!file.Create(path)) {
      state.SkipWithError("cannot create the file");
      break;
    }
    const std::uint64_t before = AllocationCount();
    WriteList(TListModelSource(model), TListFormat::Csv, file);
    state.counters["allocs"] = static_cast<double>(AllocationCount() - before);
    if (!file.Close()) {
      state.SkipWithError("cannot write the file");
      break;
    }
    state.counters["file_mb"] =
        static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0);
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveMillionCsv)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
