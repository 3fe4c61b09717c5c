// Saving a full list as the window does: 100,000 rows of the message list
// read through TListModelSource, CSV and fixed width, from creating the file
// to closing it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ListModelSource.h"
#include "ListWriter.h"
#include "PackedRows.h"
#include "SyslogListModel.h"
#include "TextFileWriter.h"

namespace {

void Fill(TSyslogListModel& model, std::size_t rows) {
  TPackedRows batch;
  TSyslogRow row;
  for (std::size_t i = 0; i < rows; ++i) {
    row.Texts = {"24.12.2023 18:30:" + std::to_string(10 + i % 50),
                 "192.168.1." + std::to_string(i % 250),
                 "host-" + std::to_string(i % 40),
                 "13",
                 "user-level messages",
                 "Notice: normal but significant condition",
                 "sshd[4711]: Accepted publickey for user from 10.0.0." + std::to_string(i % 250) +
                     " port 52344 ssh2, message " + std::to_string(i)};
    batch.Append(row);
  }
  // The row limit equals the batch size, so the whole batch fits.
  model.AppendBatch(batch, static_cast<std::uint32_t>(rows));
}

void BM_SaveList(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const TListFormat format = state.range(1) == 1 ? TListFormat::Csv : TListFormat::FixedWidth;
  TSyslogListModel model;
  Fill(model, rows);
  const TListModelSource list(model);
  const std::string path =
      (std::filesystem::temp_directory_path() / "save_bench_list.txt").string();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TTextFileWriter file;
    if (!file.Create(path)) {
      state.SkipWithError("cannot create the file");
      break;
    }
    WriteList(list, format, file);
    // Close gives the only result looked at after WriteList, so a failed write has to surface
    // here; the run then ends as an error.
    if (!file.Close()) {
      state.SkipWithError("cannot write the file");
      break;
    }
    bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  }
  // Each pass writes the same rows in the same format, so the last file's size stands for all of
  // them.
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetLabel(format == TListFormat::Csv ? "csv" : "fixed-width");
  std::remove(path.c_str());
}
// Wall time is measured because waits for the disk use no CPU time. A second argument of 1 selects
// CSV, any other value fixed width.
BENCHMARK(BM_SaveList)
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
