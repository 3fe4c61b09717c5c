/*
 * Checks how TSyslogFrameSplitter cuts a TCP byte stream into syslog frames, both those with a
 * leading byte count and those ended by LF or NUL. Split plays one connection from first read to
 * close and gathers all that can be observed in a TSplit, which the table test compares with the
 * expected one for many ways of cutting the same stream. The other tests feed a splitter directly,
 * to look at its storage between reads, at the addresses it hands over and at what Reset leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "SyslogFrameSplitter.h"

namespace {

using namespace std::string_literals;
// The table spells out 8192 and 8193 as counts in its streams, so those texts must change along
// with this limit.
constexpr std::size_t kMax = TSyslogFrameSplitter::kMaxFrameBytes;

// What a splitter made of a whole connection.
struct TSplit {
  std::vector<std::string> frames;
  bool framingError = false;
  // Frames longer than kMax, of which the first kMax bytes were handed over; the cut frame is in
  // `frames` as well.
  std::uint64_t shortened = 0;
  // Before the close, the splitter held an unfinished frame: switching off
  // counts it as lost.
  bool unfinishedAtEnd = false;
  // After some read, the splitter's storage was larger than the longest frame.
  bool heldOverBound = false;
  // Compares all members, so a case that leaves out the trailing ones expects false or 0 there,
  // and no case accepts storage over the bound.
  bool operator==(const TSplit&) const = default;
};

// GoogleTest finds this by its name and argument type. A frame can have 8192 bytes, so its size
// and first 24 bytes are shown.
void PrintTo(const TSplit& split, std::ostream* out) {
  *out << "error=" << split.framingError << " shortened=" << split.shortened
       << " unfinished at end=" << split.unfinishedAtEnd
       << " held over bound=" << split.heldOverBound << " frames:";
  for (const std::string& frame : split.frames)
    *out << " [" << frame.size() << "]" << testing::PrintToString(frame.substr(0, 24));
}

// `stream` read in pieces that end at `cuts` (ascending), then closed; the
// storage is measured after every read.
TSplit Split(const std::string& stream, std::vector<std::size_t> cuts) {
  TSyslogFrameSplitter splitter;
  TSplit split;
  auto keep = [&](const char* data, std::size_t size) { split.frames.emplace_back(data, size); };
  // The end of the stream is the last cut: cuts {3} on 10 bytes give reads of 3 and 7, and no cuts
  // give one read of 10. A cut at 0 or at the end adds an empty read.
  cuts.push_back(stream.size());
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    // Feeding goes on after a framing error, which shows that the splitter keeps refusing and
    // gives no more frames.
    const bool ok = splitter.Feed(stream.data() + from, cut - from, keep);
    EXPECT_EQ(ok, !splitter.FramingError());
    if (splitter.HeldBytes() > kMax) split.heldOverBound = true;
    from = cut;
  }
  // Asked before Finish, which hands over the unfinished rest.
  split.unfinishedAtEnd = splitter.HoldsUnfinishedFrame();
  splitter.Finish(keep);
  split.framingError = splitter.FramingError();
  // Read after Finish, since the close itself can shorten a frame: 8192 bytes and a lone CR count
  // as shortened only then.
  split.shortened = splitter.ShortenedFrames();
  return split;
}

// `size` bytes that cannot start or end a frame.
std::string Text(std::size_t size, char first = 'a') {
  // A shorter text is the start of a longer one, so Text(kMax) is what must remain of Text(9000).
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>(static_cast<std::size_t>(first) + i % 26);
  return text;
}

// Lines that would be frames of their own if the count were not obeyed.
std::string Lines(std::size_t size) {
  std::string lines;
  while (lines.size() < size) lines += "<13>x\n";
  // The text is built in steps of 6 bytes and then cut: for 8192 it grows to 8196 and ends in
  // "<1".
  return lines.substr(0, size);
}

struct TCase {
  const char* name;
  std::string stream;
  TSplit expected;
};

// Expected values list frames, framing error, shortened count and unfinished state, in that order.
// A stream with a NUL inside needs the s suffix, as a plain literal would end at the first NUL. In
// "7 <13>one7 <14>two" the first count covers the 7 bytes of "<13>one", so the next 7 starts a new
// count. Without a count, a frame runs to LF or NUL and loses one CR before an LF: "d\r\r\n" gives
// "d\r".
std::vector<TCase> Cases() {
  return {
      {"LF", "<13>one\n<14>two\n", {{"<13>one", "<14>two"}}},
      {"CR LF", "<13>one\r\n<14>two\r\n", {{"<13>one", "<14>two"}}},
      {"NUL", "<13>one\0<14>two\0"s, {{"<13>one", "<14>two"}}},
      {"octet counted", "7 <13>one7 <14>two", {{"<13>one", "<14>two"}}},
      {"LF inside a counted frame", "11 <13>one\ntwo", {{"<13>one\ntwo"}}},
      {"framing per frame",
       "7 <13>one<14>two\n7 <15>six<16>ten\0"s,
       {{"<13>one", "<14>two", "<15>six", "<16>ten"}}},
      {"CR kept unless before LF", "a\rb\nc\r\0d\r\r\n"s, {{"a\rb", "c\r", "d\r"}}},
      {"empty frames give none", "\n\r\n\0\n0 <13>one\n"s, {{"<13>one"}}},
      {"nine digits", "000000003 abc3 def", {{"abc", "def"}}},
      {"partial frame at close", "<13>one\n<14>tw", {{"<13>one", "<14>tw"}, false, 0, true}},
      {"partial counted frame at close",
       "<13>one\n20 <14>tw",
       {{"<13>one", "<14>tw"}, false, 0, true}},
      {"unfinished count at close", "<13>one\n12", {{"<13>one", "12"}, false, 0, true}},
      // The count starts right behind a counted frame, in the same read.
      {"unfinished count at switch-off", "7 <13>one12", {{"<13>one", "12"}, false, 0, true}},
      {"count without its message at close", "<13>one\n12 ", {{"<13>one"}}},
      {"letter in a count", "<13>one\n12a <14>two\n", {{"<13>one"}, true}},
      {"ten digits", "1234567890 <14>two\n", {{}, true}},
      {"no space after a count", "5<13>one\n", {{}, true}},
      {"LF after a count", "5\n<13>one\n", {{}, true}},
      {"nothing after an error", "3 abc1x\n<13>one\n7 <13>one", {{"abc"}, true}},
      {"huge count with little data", "999999999 <13>one\n", {{"<13>one\n"}, false, 0, true}},
      {"8192 bytes", Text(kMax) + "\n<13>next\n", {{Text(kMax), "<13>next"}}},
      {"8192 bytes CR LF", Text(kMax) + "\r\n<13>next\n", {{Text(kMax), "<13>next"}}},
      {"8193 bytes", Text(kMax + 1) + "\n<13>next\n", {{Text(kMax), "<13>next"}, false, 1}},
      {"8193 bytes ending in CR",
       Text(kMax) + "\r\0<13>next\n"s,
       {{Text(kMax), "<13>next"}, false, 1}},
      {"long frame skipped", Text(9000) + "\r\n<13>next\n", {{Text(kMax), "<13>next"}, false, 1}},
      // As a sender that ends every frame with NUL sends it: the skipping
      // ends at the NUL, not at the next LF.
      {"long frame ended by NUL",
       "<14>" + Text(9000) + "\0<14>next\0<14>more\0<14>last\n"s,
       {{"<14>" + Text(kMax - 4), "<14>next", "<14>more", "<14>last"}, false, 1}},
      {"8192 bytes at close", Text(kMax), {{Text(kMax)}, false, 0, true}},
      // The CR may still be followed by an LF, so only the close tells that
      // it is the frame's 8193rd byte.
      {"8192 bytes and a lone CR at close", Text(kMax) + "\r", {{Text(kMax)}, false, 1, true}},
      {"counted 8192 bytes", "8192 " + Text(kMax) + "4 next", {{Text(kMax), "next"}}},
      {"counted 8193 bytes", "8193 " + Text(kMax + 1) + "4 next", {{Text(kMax), "next"}, false, 1}},
      {"counted frame skipped",
       "9000 " + Lines(9000) + "4 next",
       {{Lines(kMax), "next"}, false, 1}},
      {"counted 8192 of 8193 at close", "8193 " + Text(kMax), {{Text(kMax)}, false, 0, true}},
      {"huge count skipping", "999999999 " + Lines(9000), {{Lines(kMax)}, false, 1}},
  };
}

TEST(SyslogFrameSplitterTest, FramesAreTheSameWhateverTheReads) {
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Split(c.stream, {}), c.expected);
    // One byte per read makes the splitter carry its state over each possible boundary; Split adds
    // the last cut itself.
    std::vector<std::size_t> everyByte;
    for (std::size_t cut = 1; cut < c.stream.size(); ++cut) everyByte.push_back(cut);
    EXPECT_EQ(Split(c.stream, everyByte), c.expected);
    for (std::size_t cut = 0; cut <= c.stream.size(); ++cut) {
      // Compared by hand rather than with EXPECT_EQ, so that the message names the cut. The loop
      // stops at the first bad one, as a stream of 9000 bytes has 9001 cuts.
      const TSplit split = Split(c.stream, {cut});
      if (split == c.expected) continue;
      ADD_FAILURE() << "read cut at " << cut << ": " << testing::PrintToString(split);
      break;
    }
  }
}

TEST(SyslogFrameSplitterTest, StorageStaysBoundedWhateverArrives) {
  // An uncounted frame without an end, a count far beyond the data, and a short counted frame (11
  // letters and the LF make 12) followed by a long one without an end.
  const std::string streams[] = {Text(1 << 20), "999999999 " + Lines(1 << 20),
                                 "12 " + Text(11) + "\n" + Text(70000) + "\r"};
  // The fixed seed repeats the same read sizes in each run.
  std::mt19937 random(23);
  for (const std::string& stream : streams) {
    TSyslogFrameSplitter splitter;
    std::size_t frames = 0;
    for (std::size_t from = 0; from < stream.size();) {
      // Between 0 and 69999 bytes, so reads both below and far above kMax occur; a read of 0 just
      // leads to another draw.
      const std::size_t size = std::min<std::size_t>(random() % 70000, stream.size() - from);
      splitter.Feed(stream.data() + from, size, [&](const char*, std::size_t) { ++frames; });
      ASSERT_LE(splitter.HeldBytes(), kMax);
      from += size;
    }
    // At most the counted frame and one cut frame; the bytes skipped after a cut must not come out
    // as further frames.
    EXPECT_LE(frames, 2u);
  }
}

TEST(SyslogFrameSplitterTest, WholeFramesComeStraightFromTheRead) {
  const std::string read = "<13>one\n7 <14>two<15>thr";
  std::vector<const char*> starts;
  TSyslogFrameSplitter splitter;
  splitter.Feed(read.data(), read.size(),
                [&](const char* data, std::size_t) { starts.push_back(data); });
  // Pointers are compared, not contents, so a copied frame would fail. The first frame and its LF
  // take bytes 0 to 7 and "7 " takes 8 and 9, so the second starts at 10. "<15>thr" has no end yet
  // and gives no call.
  EXPECT_EQ(starts, (std::vector<const char*>{&read[0], &read[10]}));
}

TEST(SyslogFrameSplitterTest, ResetKeepsNothingOfTheOldConnection) {
  // The first leaves a shortened frame counted and 4 of 5 counted bytes waiting, so a kept count
  // would swallow the next "<". The second leaves a framing error.
  const std::string oldStreams[] = {Text(kMax + 1) + "\n5 <13>", "1x"};
  for (const std::string& old : oldStreams) {
    SCOPED_TRACE(old.substr(0, 8));
    TSyslogFrameSplitter splitter;
    std::vector<std::string> frames;
    auto keep = [&](const char* data, std::size_t size) { frames.emplace_back(data, size); };
    splitter.Feed(old.data(), old.size(), keep);
    splitter.Reset();
    // Drops what the old connection gave, such as the cut frame of the first stream.
    frames.clear();
    // 15 is 8 bytes for "<13>new" with its LF and 7 for "<14>par", which has no end and comes out
    // at Finish.
    EXPECT_TRUE(splitter.Feed("<13>new\n<14>par", 15, keep));
    splitter.Finish(keep);
    EXPECT_EQ(frames, (std::vector<std::string>{"<13>new", "<14>par"}));
    EXPECT_EQ(splitter.ShortenedFrames(), 0u);
  }
}

}  // namespace
