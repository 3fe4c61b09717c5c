// TextFromBytes on message texts of typical and full parsed length: plain
// ASCII, valid UTF-8 and Windows-1252 (which fails as UTF-8 at its first
// non-ASCII byte and is read a second time).
#include <benchmark/benchmark.h>

#include <string>

#include "TextFromBytes.h"

namespace {

std::string Repeat(const std::string& piece, std::size_t length) {
  std::string text;
  while (text.size() < length) text += piece;
  text.resize(length);
  return text;
}

const std::string kAscii = "sshd[4711]: Accepted publickey for admin from 10.0.0.7 port 5022 ";
const std::string kUtf8 =
    "Gr\xC3\xBC\xC3\x9F"
    "e aus K\xC3\xB6ln, Stra\xC3\x9F"
    "e ";
const std::string kCp1252 =
    "Gr\xFC\xDF"
    "e aus K\xF6ln, Stra\xDF"
    "e \x80 ";

void Run(benchmark::State& state, const std::string& piece) {
  // Whole pieces only, so no UTF-8 sequence is cut in two.
  const std::size_t length = static_cast<std::size_t>(state.range(0));
  const std::string bytes = Repeat(piece, length - length % piece.size() + piece.size());
  for (auto _ : state) benchmark::DoNotOptimize(TextFromBytes(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}

void BM_Ascii(benchmark::State& state) { Run(state, kAscii); }
void BM_Utf8(benchmark::State& state) { Run(state, kUtf8); }
void BM_Windows1252(benchmark::State& state) { Run(state, kCp1252); }

}  // namespace

BENCHMARK(BM_Ascii)->Arg(100)->Arg(1000);
BENCHMARK(BM_Utf8)->Arg(100)->Arg(1000);
BENCHMARK(BM_Windows1252)->Arg(100)->Arg(1000);
BENCHMARK_MAIN();
