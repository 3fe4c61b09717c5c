// libFuzzer target: a TCP stream split into frames gives the same frames,
// the same framing error and the same count of shortened frames however its
// reads are cut, and the splitter never holds more than the longest frame.
//
// The input is: one byte k (taken mod 32), k bytes that give the lengths of
// the reads in turn, then the stream. In the stream, 0xFE n stands for the
// byte before it repeated n * 64 times, so that frames longer than the
// largest one fit in a short input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "SyslogFrameSplitter.h"

namespace {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

constexpr std::size_t kLongestStream = 40 * 1024;

std::string Expand(const std::uint8_t* data, std::size_t size) {
  std::string stream;
  for (std::size_t i = 0; i < size && stream.size() < kLongestStream; ++i) {
    if (data[i] != 0xFE || i + 1 == size) {
      stream += static_cast<char>(data[i]);
      continue;
    }
    const char repeated = stream.empty() ? 'a' : stream.back();
    stream.append(std::size_t{data[++i]} * 64, repeated);
  }
  return stream;
}

// What a splitter made of a stream: the frames one after another, each after
// its length, then the outcome.
struct TOutcome {
  std::string frames;
  bool framingError = false;
  std::uint64_t shortened = 0;
  bool operator==(const TOutcome&) const = default;
};

// Feeds `stream` in reads of the lengths in `reads` (used in turn; none: in
// one read), then closes the connection.
TOutcome Split(TSyslogFrameSplitter& splitter, const std::string& stream,
               const std::vector<std::size_t>& reads) {
  TOutcome outcome;
  auto keep = [&](const char* data, std::size_t size) {
    Check(size >= 1 && size <= TSyslogFrameSplitter::kMaxFrameBytes);
    outcome.frames += std::to_string(size) + ":";
    outcome.frames.append(data, size);
  };
  std::size_t from = 0;
  std::size_t turn = 0;
  do {
    std::size_t size = stream.size() - from;
    if (!reads.empty()) size = std::min(size, reads[turn++ % reads.size()]);
    const bool ok = splitter.Feed(stream.data() + from, size, keep);
    Check(ok == !splitter.FramingError());
    Check(splitter.HeldBytes() <= TSyslogFrameSplitter::kMaxFrameBytes);
    from += size;
  } while (from < stream.size());
  splitter.Finish(keep);
  outcome.framingError = splitter.FramingError();
  outcome.shortened = splitter.ShortenedFrames();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t readCount = data[0] % 32 < size - 1 ? data[0] % 32 : size - 1;
  std::vector<std::size_t> reads;
  for (std::size_t i = 1; i <= readCount; ++i) {
    // 0 gives an empty read; larger bytes give larger reads, up to 16 KiB.
    reads.push_back(std::size_t{data[i]} * data[i] / 4);
  }
  if (!reads.empty() && *std::max_element(reads.begin(), reads.end()) == 0) reads.push_back(1);
  const std::string stream = Expand(data + 1 + readCount, size - 1 - readCount);

  TSyslogFrameSplitter whole;
  const TOutcome expected = Split(whole, stream, {});
  // One splitter for every input, reset in between: a reset one must split
  // as a new one does.
  static TSyslogFrameSplitter reused;
  reused.Reset();
  Check(Split(reused, stream, reads) == expected);
  if (stream.size() <= 4096) {
    TSyslogFrameSplitter byteByByte;
    Check(Split(byteByByte, stream, {1}) == expected);
  }
  return 0;
}
