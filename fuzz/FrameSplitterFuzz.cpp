// libFuzzer target: a TCP stream split into frames gives the same frames,
// the same framing error and the same count of shortened frames however its
// reads are cut, and the splitter never holds more than the longest frame.
// Those frames are the stream's own bytes where a walk over the whole stream
// finds them, a frame ended by LF, CR LF or NUL holds none of those ends, and
// the close delivers a last frame exactly when the splitter said it held one.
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
#include <string_view>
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

// What a splitter made of a stream.
struct TOutcome {
  std::vector<std::string> frames;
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
    outcome.frames.emplace_back(data, size);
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
  const bool unfinished = splitter.HoldsUnfinishedFrame();
  const std::size_t before = outcome.frames.size();
  splitter.Finish(keep);
  Check(outcome.frames.size() - before == (unfinished ? 1 : 0));
  Check(!splitter.HoldsUnfinishedFrame());
  outcome.framingError = splitter.FramingError();
  outcome.shortened = splitter.ShortenedFrames();
  return outcome;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where one frame lies in the stream: `size` bytes from `start` on.
struct TPlace {
  bool plain;  // not octet-counted
  std::size_t start;
  std::size_t size;
};

// The frames of `stream` as the framing rules place them, found in one walk
// over the whole stream, with no reads to cut it.
struct TWalk {
  std::vector<TPlace> frames;
  bool framingError = false;
  std::uint64_t shortened = 0;
};

// An octet-counted frame at `at`; false at a framing error or the end.
bool WalkCounted(const std::string& stream, std::size_t& at, TWalk& walk) {
  constexpr std::size_t kMax = TSyslogFrameSplitter::kMaxFrameBytes;
  std::size_t digits = 0;
  std::size_t count = 0;
  while (at + digits < stream.size() && digits < TSyslogFrameSplitter::kMaxCountDigits &&
         IsDigit(stream[at + digits])) {
    count = count * 10 + static_cast<std::size_t>(stream[at + digits] - '0');
    ++digits;
  }
  if (at + digits == stream.size()) {
    walk.frames.push_back({false, at, digits});  // the digits of a count
    return false;
  }
  if (stream[at + digits] != ' ') {
    walk.framingError = true;
    return false;
  }
  const std::size_t body = at + digits + 1;
  const std::size_t arrived = std::min(count, stream.size() - body);
  // Only a byte past the longest frame shows that it is longer.
  if (arrived > kMax) ++walk.shortened;
  if (arrived > 0) walk.frames.push_back({false, body, std::min(arrived, kMax)});
  at = body + count;
  return true;
}

// A frame ended by LF, CR LF, NUL or the end of the stream, at `at`.
void WalkPlain(const std::string& stream, std::size_t& at, TWalk& walk) {
  constexpr std::size_t kMax = TSyslogFrameSplitter::kMaxFrameBytes;
  const std::size_t end =
      std::min(stream.find_first_of(std::string_view("\n\0", 2), at), stream.size());
  std::size_t size = end - at;
  if (end < stream.size() && stream[end] == '\n' && size > 0 && stream[end - 1] == '\r') --size;
  if (size > kMax) ++walk.shortened;
  if (size > 0) walk.frames.push_back({true, at, std::min(size, kMax)});
  at = end + 1;
}

TWalk Walk(const std::string& stream) {
  TWalk walk;
  std::size_t at = 0;
  while (at < stream.size()) {
    if (!IsDigit(stream[at])) {
      WalkPlain(stream, at, walk);
    } else if (!WalkCounted(stream, at, walk)) {
      break;
    }
  }
  return walk;
}

// The frames are where the walk places them, and those that ended at LF, CR
// LF or NUL hold none of them.
void CheckPlaces(const std::string& stream, const TOutcome& outcome) {
  const TWalk walk = Walk(stream);
  Check(outcome.framingError == walk.framingError);
  Check(outcome.shortened == walk.shortened);
  Check(outcome.frames.size() == walk.frames.size());
  for (std::size_t i = 0; i < walk.frames.size(); ++i) {
    const std::string& frame = outcome.frames[i];
    if (walk.frames[i].plain) {
      Check(frame.find_first_of(std::string_view("\n\0", 2)) == std::string::npos);
    }
    Check(stream.compare(walk.frames[i].start, walk.frames[i].size, frame) == 0);
  }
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
  CheckPlaces(stream, expected);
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
