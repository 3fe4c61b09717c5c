/*
 * Tests the MSG part, where one text holds the process, the PID and the content in the form
 * "process[pid]:content". The readers take the text apart, and the setters read the pieces, change
 * one and write the text anew. PIDAvailable decides whether a rebuilt text contains the PID. One
 * table covers reading and one covers writing, and the tests after them cover errors, lengths and
 * copying.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Exception.h"
#include "IdSysLogMsgPart.h"

namespace {

struct ReadCase {
  const char* text;
  const char* process;
  // -1 means that the text has no PID.
  int pid;
  const char* content;
};

// The first colon ends the tag, so "a:b:c" has the content "b:c"; a colon at the very start makes
// no tag and stays in the content. A missing "]" is tolerated. Numbers are read leniently: " 7" is
// 7 and "$1F" is hex for 31.
const ReadCase kReadCases[] = {
    {"su[123]: hello", "su", 123, " hello"},
    {"su: hello", "su", -1, " hello"},
    {"hello world", "", -1, "hello world"},
    {":hello", "", -1, ":hello"},
    {"a:b:c", "a", -1, "b:c"},
    {"su[12: x", "su", 12, " x"},
    {"su]1[2]: x", "su]1", 2, " x"},
    {"su[]: x", "su", -1, " x"},
    {"su[ 7]: x", "su", 7, " x"},
    {"su[$1F]: x", "su", 31, " x"},
    {"", "", -1, ""},
    {"x:", "x", -1, ""},
};

// The flag goes first because changing it rebuilds the text: set afterwards, it would turn "su:
// hi" into "su[-1]: hi" before the test begins.
TIdSysLogMsgPart PartWith(const std::string& text, bool pidAvailable = false) {
  TIdSysLogMsgPart part;
  part.SetPIDAvailable(pidAvailable);
  part.SetText(text);
  return part;
}

struct WriteCase {
  const char* name;
  std::string text;
  bool pidAvailable;
  // Applies the one setter under test; expected is the whole text after it.
  std::function<void(TIdSysLogMsgPart&)> change;
  std::string expected;
};

const std::string kForty(40, 'a');

// Any rebuild follows the flag, so SetPID(1) with the flag off removes the PID that was there. The
// process is cut at the first dash or underscore, and so that it fits in 31 characters together
// with the bracketed PID: "[1234]" takes 6 and leaves 25.
const WriteCase kWriteCases[] = {
    {"flag on writes PID -1", "su: hi", false, [](auto& p) { p.SetPIDAvailable(true); },
     "su[-1]: hi"},
    {"flag off drops the PID", "su[7]: hi", true, [](auto& p) { p.SetPIDAvailable(false); },
     "su: hi"},
    {"PID written with flag", "su: hi", true, [](auto& p) { p.SetPID(42); }, "su[42]: hi"},
    {"PID dropped without flag", "su[7]: hi", false, [](auto& p) { p.SetPID(1); }, "su: hi"},
    {"PID on text without tag", "hello", false, [](auto& p) { p.SetPID(1); }, ":hello"},
    {"process cut at dash", "x: hi", false, [](auto& p) { p.SetProcess("my-app"); }, "my: hi"},
    {"process cut at underscore", "x: hi", false, [](auto& p) { p.SetProcess("my_app"); },
     "my: hi"},
    {"process of 31 without flag", "x: hi", false, [](auto& p) { p.SetProcess(kForty); },
     std::string(31, 'a') + ": hi"},
    {"process of 25 with PID 1234", "x[1234]: hi", true, [](auto& p) { p.SetProcess(kForty); },
     std::string(25, 'a') + "[1234]: hi"},
    {"process keeps PID", "x[5]: hi", true, [](auto& p) { p.SetProcess("cron"); }, "cron[5]: hi"},
    {"content on empty", "", false, [](auto& p) { p.SetContent("V"); }, ":V"},
    {"content replaced", "su[5]: old", true, [](auto& p) { p.SetContent(" new"); }, "su[5]: new"},
    {"flag off on empty", "", false, [](auto& p) { p.SetPIDAvailable(false); }, ""},
    {"flag on on empty", "", false, [](auto& p) { p.SetPIDAvailable(true); }, "[-1]:"},
    {"PID on a bad PID", "su[abc]: x", false, [](auto& p) { p.SetPID(5); }, "su: x"},
};

}  // namespace

TEST(MsgPart, ReadsProcessPidAndContentFromTheText) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.text);
    const TIdSysLogMsgPart part = PartWith(c.text);
    EXPECT_EQ(part.Process(), c.process);
    EXPECT_EQ(part.PID(), c.pid);
    EXPECT_EQ(part.Content(), c.content);
  }
}

TEST(MsgPart, SettersRebuildTheText) {
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    TIdSysLogMsgPart part = PartWith(c.text, c.pidAvailable);
    c.change(part);
    EXPECT_EQ(part.Text(), c.expected);
  }
}

TEST(MsgPart, ContentWrittenOnEmptyTextReadsWithItsColon) {
  TIdSysLogMsgPart part;
  part.SetContent("V");
  // The text is now ":V", and a leading colon counts as content, so what is read back is not what
  // was written.
  EXPECT_EQ(part.Content(), ":V");
}

TEST(MsgPart, NonIntegerPidFailsReadersAndSettersThatNeedIt) {
  TIdSysLogMsgPart part = PartWith("su[abc]: x");
  EXPECT_THROW(part.PID(), EConvertError);
  // These setters need the PID to rebuild the text and fail before changing it. SetPID replaces
  // the PID without reading it, so it works on the same text, as the last row of the write table
  // shows.
  EXPECT_THROW(part.SetContent("y"), EConvertError);
  EXPECT_THROW(part.SetProcess("cron"), EConvertError);
  EXPECT_EQ(part.Text(), "su[abc]: x");
  EXPECT_THROW(part.SetPIDAvailable(true), EConvertError);
  // The flag changes before the rebuild fails, so it stays on although the text is as before.
  EXPECT_TRUE(part.PIDAvailable());
  EXPECT_EQ(part.Text(), "su[abc]: x");
}

TEST(MsgPart, PidTextAndMaxProcessLengthFollowTheFlag) {
  TIdSysLogMsgPart part = PartWith("su[1234]: x");
  // Formats the number passed in, not the part's own 1234, and gives just the colon while the flag
  // is off.
  EXPECT_EQ(part.PIDText(-7), ":");
  EXPECT_EQ(part.MaxProcessLength(), 31);
  part.SetPIDAvailable(true);
  EXPECT_EQ(part.PIDText(-7), "[-7]:");
  // The limit depends on the PID in the text: 31 less the 6 characters of "[1234]".
  EXPECT_EQ(part.MaxProcessLength(), 25);
}

TEST(MsgPart, AssignCopiesTheTextButNotTheFlag) {
  const TIdSysLogMsgPart source = PartWith("su[1]: x", true);
  TIdSysLogMsgPart target;
  target.Assign(source);
  EXPECT_EQ(target.Text(), "su[1]: x");
  // The target keeps its own flag, so its next rebuild may drop the PID it has just copied.
  EXPECT_FALSE(target.PIDAvailable());
  EXPECT_THROW(target.Assign(TPersistent()), EConvertError);
}
