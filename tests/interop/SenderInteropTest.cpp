// util-linux logger and Python's SysLogHandler sending to the receiver.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "InteropChecks.h"
#include "MissingPeer.h"

namespace {

constexpr const char* kLogger = "/usr/bin/logger";
constexpr const char* kPython = "/usr/bin/python3";

struct LoggerCase {
  const char* name;
  std::vector<std::string> options;
  // Facility times eight plus severity: local3.warning is 19 * 8 + 4 = 156, mail.err is 2 * 8 + 3
  // = 19. Without -p logger uses user.notice, 1 * 8 + 5 = 13.
  int pri;
  // 1 for the RFC 5424 format, which carries a version field, and 0 for RFC 3164, which has none.
  int version;
  std::string message;  // the token is appended
  std::string tag;      // empty: the user's name
  // Set where -i is given: the tag is then followed by logger's process number in brackets.
  bool withPid;
  // The row's structured data; after logger's own element on the clock
  // (which varies by machine) where `timeQuality`.
  bool timeQuality;
  std::string structuredData;
};

// `logger -p` names as logger spells them.
const LoggerCase kLoggerCases[] = {
    {"Rfc3164",
     {"-d", "--rfc3164", "-t", "itest", "-p", "local3.warning"},
     156,
     0,
     "bsd ",
     "itest",
     false,
     false,
     ""},
    {"Rfc5424",
     {"-d", "--rfc5424", "-t", "itest", "-p", "mail.err"},
     19,
     1,
     "new ",
     "itest",
     false,
     true,
     ""},
    {"DefaultFormat", {}, 13, 1, "hello ", "", false, true, ""},
    {"Pid",
     {"-d", "-i", "-t", "itest", "-p", "daemon.info"},
     30,
     1,
     "pid ",
     "itest",
     true,
     true,
     ""},
    {"StructuredData",
     {"-d", "-t", "itest", "--sd-id", "zoo@123", "--sd-param", "tiger=\"hungry\"", "--sd-param",
      R"(say="a\"b\\c\]")"},
     13,
     1,
     "sd ",
     "itest",
     false,
     true,
     R"([zoo@123 tiger="hungry" say="a\"b\\c\]"])"},
    {"Utf8",
     {"-d", "-t", "itest", "-p", "local7.debug"},
     191,
     1,
     "Gr\xC3\xBC\xC3\x9F"
     "e \xE2\x9C\x93 ",
     "itest",
     false,
     true,
     ""},
};

// logger's first element in RFC 5424: whether it knows the time zone and the
// clock is synchronised, and how well.
const std::regex kLoggerTimeQuality(
    R"(^\[timeQuality tzKnown="1" isSynced="[01]"( syncAccuracy="[0-9]+")?\])");

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const LoggerCase& c, std::ostream* os) { *os << c.name; }

// The names logger may take for the user when it is given no tag.
std::vector<std::string> UserNames() {
  std::vector<std::string> names;
  // getlogin gives null where the process has no login session, as in many containers, so the
  // effective user's name is collected too. Both may be the same name, which does no harm to the
  // search.
  if (const char* login = getlogin()) names.emplace_back(login);
  if (const passwd* user = getpwuid(geteuid())) names.emplace_back(user->pw_name);
  return names;
}

class LoggerInteropTest : public ::testing::TestWithParam<LoggerCase> {
 protected:
  // The skip macro returns from SetUp, and GoogleTest then leaves out the test body.
  void SetUp() override {
    if (!std::filesystem::exists(kLogger))
      SKIP_FOR_MISSING_PEER(std::string(kLogger) + " is not installed");
  }
  // GoogleTest builds a new fixture for each case, so each has its own receiver, port and rows.
  ReceivedRows rows;
};

}  // namespace

// Runs logger once with the case's options, waits for the row that holds the token, and compares
// the row with what the options should have produced. The token ties the row to this run, whatever
// else reaches the port.
TEST_P(LoggerInteropTest, RowShowsWhatLoggerSent) {
  const LoggerCase& c = GetParam();
  const std::string token = UniqueToken("logger");
  std::vector<std::string> argv = {kLogger, "-n", "127.0.0.1", "-P", std::to_string(rows.Port())};
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  // The message is a single argument and comes last, after all options. Its trailing token is what
  // WaitFor looks for.
  argv.push_back(c.message + token);
  // Taken before logger starts, and its counterpart after the row has come, so the message's own
  // time stamp must fall between the two. ExpectRow rounds this one down to its second, for stamps
  // that carry no fraction.
  const TDateTime before = Now();
  ChildProcess logger(argv);
  ASSERT_TRUE(logger.Started());
  // With -i logger writes this number into the tag, so the expected text of that case depends on
  // it.
  const int loggerPid = logger.Pid();
  ASSERT_EQ(logger.Wait(std::chrono::seconds(10)), 0);
  const auto got = rows.WaitFor(token, 1);
  const TDateTime after = Now();
  ASSERT_TRUE(got) << "no row from logger";
  ASSERT_EQ(got->size(), 1u);
  const ReceivedRow& received = got->front();
  EXPECT_EQ(received.version, c.version);
  const std::string& text = received.row.Texts[6];
  std::string tag = c.tag;
  if (tag.empty()) {
    // Which name logger took is read off the text itself. The colon is part of the comparison, so
    // that a name which merely begins another one, such as "ann" for "anna:", does not match.
    for (const std::string& name : UserNames()) {
      if (text.starts_with(name + ":")) tag = name;
    }
    ASSERT_FALSE(tag.empty()) << text;
  }
  // For the Pid case and process 4711 the expected text becomes "itest[4711]: pid " and the token;
  // without -i the brackets are left out altogether.
  const std::string pid = c.withPid ? "[" + std::to_string(loggerPid) + "]" : "";
  ExpectRow(received, {c.pri, ShortHostName(), tag + pid + ": " + c.message + token}, before,
            after);
  const auto& details = received.row.Texts;
  std::string structuredData = details[TSyslogRow::StructuredDataText];
  // logger's clock element differs between machines, so it is matched by pattern and cut off. The
  // pattern is anchored at the start, and the suffix is what follows the element: nothing in most
  // cases, the zoo@123 element in the StructuredData case.
  if (c.timeQuality) {
    std::smatch element;
    ASSERT_TRUE(std::regex_search(structuredData, element, kLoggerTimeQuality)) << structuredData;
    structuredData = element.suffix();
  }
  EXPECT_EQ(structuredData, c.structuredData);
  EXPECT_EQ(details[TSyslogRow::MsgIdText], "");
  // Compares two truth values: the sender's time stamp text must be empty for version 0 and filled
  // for version 1.
  EXPECT_EQ(details[TSyslogRow::SenderTimestampText].empty(), c.version == 0);
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Options, LoggerInteropTest, ::testing::ValuesIn(kLoggerCases),
                         [](const auto& test) { return std::string(test.param.name); });

namespace {

// Over each transport, logger hands the lines of a file to one socket (one
// TCP connection), each line a message in its own frame.
struct TransportCase {
  const char* name;
  // Used twice: as logger's destination and as the peer address the row must show.
  std::string host;
  std::vector<std::string> options;
};

const TransportCase kTransportCases[] = {
    {"TcpLineFeed", "127.0.0.1", {"-T"}},
    {"TcpOctetCounted", "127.0.0.1", {"-T", "--octet-count"}},
    {"UdpIPv6", "::1", {"-d"}},
    {"TcpIPv6", "::1", {"-T"}},
};

void PrintTo(const TransportCase& c, std::ostream* os) { *os << c.name; }

class TransportInteropTest : public ::testing::TestWithParam<TransportCase> {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kLogger))
      SKIP_FOR_MISSING_PEER(std::string(kLogger) + " is not installed");
    // The receiver was started when the fixture was built, so its TCP outcome is already settled
    // here. A failure is an error in every case, even the UDP one.
    ASSERT_EQ(rows.TcpFailure(), "");
    // A machine without IPv6 lacks a peer, not a feature of ours.
    if (GetParam().host == "::1" && !rows.IPv6Failure().empty())
      SKIP_FOR_MISSING_PEER("no IPv6: " + rows.IPv6Failure());
  }
  // The inner braces make the Reception, the outer ones call the explicit constructor with it.
  ReceivedRows rows{{.tcp = true, .ipv6 = true}};
};

// Writes three lines to a temporary file, lets logger send them over the case's transport, and
// expects exactly three rows in the file's order. All lines share one token, so a single wait
// covers them.
TEST_P(TransportInteropTest, EveryLineGivesItsRowInOrder) {
  const TransportCase& c = GetParam();
  const std::string token = UniqueToken("transport");
  // The second literal is split before its "e" because a hex escape takes every hex digit that
  // follows: \x9F directly before "e" would be read as one longer, invalid escape.
  const std::vector<std::string> messages = {"first " + token,
                                             "zweite Gr\xC3\xBC\xC3\x9F"
                                             "e " +
                                                 token,
                                             "third " + token};
  // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char path[] = "/tmp/syslog-interop-lines-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only the name is needed from here on; the stream below opens the file anew.
  close(fd);
  {
    // The inner scope closes the stream, which flushes the lines to disk before logger reads them.
    std::ofstream file(path);
    for (const std::string& message : messages) file << message << "\n";
  }
  std::vector<std::string> argv = {kLogger, "-n", c.host, "-P", std::to_string(rows.Port())};
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  argv.insert(argv.end(), {"-t", "itest", "-p", "local3.warning", "-f", path});
  const TDateTime before = Now();
  const int status = RunProgram(argv);
  // Removed before the status is asserted, since a failing ASSERT leaves the function at once and
  // would leave the file behind.
  std::filesystem::remove(path);
  ASSERT_EQ(status, 0);
  const auto got = rows.WaitFor(token, messages.size());
  const TDateTime after = Now();
  ASSERT_TRUE(got) << "not every line gave a row";
  ASSERT_EQ(got->size(), messages.size());
  // Frame ends and empty frames give no rows of their own.
  EXPECT_EQ(rows.Count(), messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(i);
    const ReceivedRow& received = (*got)[i];
    // None of the transport cases names a format, so logger uses its default, RFC 5424.
    EXPECT_EQ(received.version, 1);
    // The host replaces ExpectedRow's default peer, which the IPv6 cases need: their rows must
    // show ::1.
    ExpectRow(received, {156, ShortHostName(), "itest: " + messages[i], c.host}, before, after);
    std::smatch element;
    const std::string structuredData = received.row.Texts[TSyslogRow::StructuredDataText];
    ASSERT_TRUE(std::regex_search(structuredData, element, kLoggerTimeQuality)) << structuredData;
    // These cases add no structured data, so nothing may follow the clock element.
    EXPECT_EQ(element.suffix(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, TransportInteropTest, ::testing::ValuesIn(kTransportCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Python's handler sends "<PRI>" and the formatted record, without time stamp
// or host name, ended by a zero byte: over UDP a datagram each, over TCP one
// connection with a frame each.
void CheckPythonHandler(const std::string& socketType) {
  if (!std::filesystem::exists(kPython))
    SKIP_FOR_MISSING_PEER(std::string(kPython) + " is not installed");
  // UDP is received in either case; TCP is added only for the stream socket.
  ReceivedRows rows({.tcp = socketType == "SOCK_STREAM"});
  ASSERT_EQ(rows.TcpFailure(), "");
  const std::string token = UniqueToken("python");
  const std::string script =
      "import logging, logging.handlers, socket, sys\n"
      "handler = logging.handlers.SysLogHandler(address=('127.0.0.1', int(sys.argv[1])),\n"
      "    facility=logging.handlers.SysLogHandler.LOG_LOCAL2, socktype=socket." +
      socketType +
      ")\n"
      "handler.setFormatter(logging.Formatter('pyapp: %(message)s'))\n"
      "log = logging.getLogger('interop')\n"
      "log.addHandler(handler)\n"
      "log.warning(sys.argv[2])\n"
      "log.error(sys.argv[2] + ' \\u00e4rger')\n"
      "handler.close()\n";
  const TDateTime before = Now();
  ASSERT_EQ(RunProgram({kPython, "-c", script, std::to_string(rows.Port()), token}), 0);
  const auto got = rows.WaitFor(token, 2);
  const TDateTime after = Now();
  ASSERT_TRUE(got) << "no rows from Python";
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ(rows.Count(), 2u);
  // local2 is facility 18, so a warning gives 18 * 8 + 4 = 148 and the error below 18 * 8 + 3 =
  // 147. The message names no host, so the sender's address is expected in the host column as
  // well.
  ExpectRow((*got)[0], {148, "127.0.0.1", "pyapp: " + token}, before, after);
  ExpectRow((*got)[1], {147, "127.0.0.1", "pyapp: " + token + " \xC3\xA4rger"}, before, after);
  EXPECT_EQ((*got)[0].version, 0);
}

}  // namespace

TEST(PythonInteropTest, SysLogHandlerRowShowsItsText) { CheckPythonHandler("SOCK_DGRAM"); }

TEST(PythonInteropTest, SysLogHandlerOverTcpRowShowsItsText) { CheckPythonHandler("SOCK_STREAM"); }
