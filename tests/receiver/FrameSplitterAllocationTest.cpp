// A binary of its own, so no other test runs with the replaced operator new.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "SyslogFrameSplitter.h"
#include "TcpFrames.h"
#include "ThreadAllocationCounter.h"

namespace {

// Frames of both framings and a long one, in reads that cut most of them.
TEST(FrameSplitterAllocationTest, SplittingAllocatesNothingOnceWarmedUp) {
  std::string stream;
  for (int i = 0; i < 100; ++i) {
    const std::string message =
        "<134>1 2024-10-11T22:14:15Z host app - - - line\n" + std::to_string(i);
    stream += Framed(message, Framing::OctetCounted);
    stream += "<134>Oct 11 22:14:15 host app[1]: line " + std::to_string(i) + "\r\n";
  }
  stream += std::string(10000, 'x') + "\n";
  TSyslogFrameSplitter splitter;
  std::size_t frames = 0;
  auto splitInReadsOf999 = [&] {
    for (std::size_t from = 0; from < stream.size(); from += 999)
      splitter.Feed(stream.data() + from, std::min<std::size_t>(999, stream.size() - from),
                    [&](const char*, std::size_t) { ++frames; });
  };
  CountAllocationsOnThisThread();
  splitInReadsOf999();
  const std::uint64_t warm = CountedAllocations();
  for (int round = 0; round < 100; ++round) splitInReadsOf999();
  EXPECT_EQ(CountedAllocations() - warm, 0u);
  EXPECT_EQ(frames, 101u * 201u);
  EXPECT_FALSE(splitter.FramingError());
}

}  // namespace
