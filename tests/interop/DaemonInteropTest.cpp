// rsyslog and syslog-ng, run in the foreground from their unpacked packages
// with a configuration, socket and work folder of the test's own, forwarding
// what logger hands them in both formats, over UDP and over TCP in each
// framing they offer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "InteropChecks.h"
#include "MissingPeer.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLogger = "/usr/bin/logger";

// Where scripts/interop-deps.sh unpacked the daemons, or the system itself
// when they are installed there.
std::vector<fs::path> DaemonTrees() {
  std::vector<fs::path> trees;
  if (const char* tree = std::getenv("SYSLOG_INTEROP_DAEMONS")) trees.emplace_back(tree);
  trees.emplace_back(INTEROP_DAEMON_TREE);
  trees.emplace_back("/");
  return trees;
}

// The first tree that holds `program`, or an empty path.
fs::path TreeWith(const fs::path& program) {
  for (const fs::path& tree : DaemonTrees()) {
    if (fs::exists(tree / program)) return tree;
  }
  return {};
}

// The folder of rsyslog's modules below a tree (its multiarch name varies).
fs::path RsyslogModules(const fs::path& tree) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(tree / "usr/lib", ignored)) {
    if (fs::exists(entry.path() / "rsyslog/imuxsock.so")) return entry.path() / "rsyslog";
  }
  return tree / "usr/lib/rsyslog";
}

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/syslog-interop-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

bool WaitForFile(const fs::path& path, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// What a daemon forwards of one line that logger handed it.
struct Line {
  std::vector<std::string> options;
  std::string message;  // the token is appended
  int pri;
  bool withPid;
};

const Line kLines[] = {
    {{"-t", "itest", "-p", "local4.err"}, "plain ", 163, false},
    {{"-i", "-t", "itest", "-p", "user.notice"},
     "Gr\xC3\xBC\xC3\x9F"
     "e ",
     13,
     true},
};

class DaemonInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kLogger)) SKIP_FOR_MISSING_PEER(std::string(kLogger) + " is not installed");
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_EQ(rows.TcpFailure(), "");
  }

  // Runs the daemon until its socket appears, hands it each line through
  // logger and checks the two rows that each line gives, one per format;
  // `structuredData` is a pattern of the RFC 5424 row's whole detail.
  void ForwardAndCheck(const std::vector<std::string>& daemon,
                       const std::vector<std::string>& environment,
                       const std::string& structuredData) {
    ChildProcess running(daemon, environment);
    ASSERT_TRUE(running.Started());
    ASSERT_TRUE(WaitForFile(Socket(), std::chrono::seconds(10))) << "the daemon did not start";
    for (const Line& line : kLines) {
      SCOPED_TRACE(line.message);
      const std::string token = UniqueToken("daemon");
      std::vector<std::string> argv = {kLogger, "-u", Socket().string()};
      argv.insert(argv.end(), line.options.begin(), line.options.end());
      argv.push_back(line.message + token);
      const TDateTime before = Now();
      ChildProcess logger(argv);
      ASSERT_TRUE(logger.Started());
      const std::string tag =
          line.withPid ? "itest[" + std::to_string(logger.Pid()) + "]" : std::string("itest");
      ASSERT_EQ(logger.Wait(std::chrono::seconds(10)), 0);
      const auto got = rows.WaitFor(token, 2);
      const TDateTime after = Now();
      ASSERT_TRUE(got) << "the daemon forwarded no two rows";
      ASSERT_EQ(got->size(), 2u);
      EXPECT_NE((*got)[0].version, (*got)[1].version);
      for (const ReceivedRow& received : *got) {
        SCOPED_TRACE(received.version);
        ExpectRow(received, {line.pri, ShortHostName(), tag + ": " + line.message + token}, before,
                  after);
        const auto& texts = received.row.Texts;
        EXPECT_EQ(texts[TSyslogRow::SenderTimestampText].empty(), received.version == 0);
        EXPECT_EQ(texts[TSyslogRow::MsgIdText], "");
        if (received.version == 1) {
          EXPECT_TRUE(
              std::regex_match(texts[TSyslogRow::StructuredDataText], std::regex(structuredData)))
              << texts[TSyslogRow::StructuredDataText];
        }
      }
    }
  }

  // rsyslogd in the foreground, forwarding what its socket receives with
  // each of `templates` and the omfwd parameters `transport`; empty when it
  // is not found.
  std::vector<std::string> RsyslogCommand(const std::vector<std::string>& templates,
                                          const std::string& transport = "protocol=\"udp\"") {
    const fs::path tree = TreeWith("usr/sbin/rsyslogd");
    if (tree.empty()) return {};
    const fs::path work = folder.Path() / "work";
    fs::create_directory(work);
    const fs::path config = folder.Path() / "rsyslog.conf";
    // The system socket stays off: the daemon must not take /dev/log.
    std::string text = "global(workDirectory=\"" + work.string() +
                       "\")\n"
                       "module(load=\"imuxsock\" SysSock.Use=\"off\")\n"
                       "input(type=\"imuxsock\" Socket=\"" +
                       Socket().string() + "\")\n";
    for (const std::string& forward : templates) {
      text += "action(type=\"omfwd\" target=\"127.0.0.1\" port=\"" + Port() + "\" " + transport +
              " template=\"" + forward + "\")\n";
    }
    WriteFile(config, text);
    return {(tree / "usr/sbin/rsyslogd").string(),
            "-n",
            "-f",
            config.string(),
            "-i",
            (folder.Path() / "rsyslogd.pid").string(),
            "-M",
            RsyslogModules(tree).string()};
  }

  // syslog-ng in the foreground, forwarding what its socket receives with
  // network() and syslog() over `transport`; skips when it is not found.
  void SyslogNgForwardAndCheck(const std::string& transport) {
    const fs::path tree = TreeWith("usr/sbin/syslog-ng");
    if (tree.empty()) SKIP_FOR_MISSING_PEER("syslog-ng not found; run scripts/interop-deps.sh");
    const fs::path config = folder.Path() / "syslog-ng.conf";
    const std::string target = "\"127.0.0.1\" port(" + Port() + ") transport(" + transport + ")";
    WriteFile(config,
              "@version: 3.38\n"
              "options { stats_freq(0); };\n"
              "source s_test { unix-dgram(\"" +
                  Socket().string() +
                  "\"); };\n"
                  "destination d_bsd { network(" +
                  target +
                  " persist-name(\"bsd\")); };\n"
                  "destination d_new { syslog(" +
                  target +
                  " persist-name(\"new\")); };\n"
                  "log { source(s_test); destination(d_bsd); destination(d_new); };\n");
    const fs::path folderPath = folder.Path();
    ForwardAndCheck(
        {(tree / "usr/sbin/syslog-ng").string(), "-F", "--no-caps", "-f", config.string(), "-p",
         (folderPath / "syslog-ng.pid").string(), "-R", (folderPath / "syslog-ng.persist").string(),
         "-c", (folderPath / "syslog-ng.ctl").string(),
         "--module-path=" + (tree / "usr/lib/syslog-ng/3.38").string()},
        {"LD_LIBRARY_PATH=" + (tree / "usr/lib/syslog-ng").string()},
        R"(\[meta sequenceId="[0-9]+"\])");
  }

  fs::path Socket() const { return folder.Path() / "log.sock"; }
  std::string Port() const { return std::to_string(rows.Port()); }

  TempFolder folder;
  ReceivedRows rows{{.tcp = true}};
};

}  // namespace

TEST_F(DaemonInteropTest, RsyslogForwardsBothFormats) {
  const std::vector<std::string> command =
      RsyslogCommand({"RSYSLOG_TraditionalForwardFormat", "RSYSLOG_SyslogProtocol23Format"});
  if (command.empty()) SKIP_FOR_MISSING_PEER("rsyslogd not found; run scripts/interop-deps.sh");
  ForwardAndCheck(command, {}, "");
}

TEST_F(DaemonInteropTest, RsyslogForwardsBothFormatsOverTcpEndedByLineFeeds) {
  const std::vector<std::string> command = RsyslogCommand(
      {"RSYSLOG_TraditionalForwardFormat", "RSYSLOG_SyslogProtocol23Format"}, "protocol=\"tcp\"");
  if (command.empty()) SKIP_FOR_MISSING_PEER("rsyslogd not found; run scripts/interop-deps.sh");
  ForwardAndCheck(command, {}, "");
}

TEST_F(DaemonInteropTest, RsyslogForwardsBothFormatsOverTcpOctetCounted) {
  const std::vector<std::string> command =
      RsyslogCommand({"RSYSLOG_TraditionalForwardFormat", "RSYSLOG_SyslogProtocol23Format"},
                     "protocol=\"tcp\" TCP_Framing=\"octet-counted\"");
  if (command.empty()) SKIP_FOR_MISSING_PEER("rsyslogd not found; run scripts/interop-deps.sh");
  ForwardAndCheck(command, {}, "");
}

// Its forwarding format with a precise time stamp and no VERSION gives the
// sender's time and host name, and the tag and text as RFC 3164 has them.
TEST_F(DaemonInteropTest, RsyslogForwardFormatGivesTheSendersTimeAndHost) {
  const std::vector<std::string> command = RsyslogCommand({"RSYSLOG_ForwardFormat"});
  if (command.empty()) SKIP_FOR_MISSING_PEER("rsyslogd not found; run scripts/interop-deps.sh");
  ChildProcess running(command, {});
  ASSERT_TRUE(running.Started());
  ASSERT_TRUE(WaitForFile(Socket(), std::chrono::seconds(10))) << "the daemon did not start";
  const std::string text = std::string("Gr\xC3\xBC\xC3\x9F") + "e " + UniqueToken("precise");
  const TDateTime before = Now();
  ASSERT_EQ(RunProgram({kLogger, "-u", Socket().string(), "-t", "itest", "-p", "local4.err", text}),
            0);
  const auto got = rows.WaitFor(text, 1);
  const TDateTime after = Now();
  ASSERT_TRUE(got) << "the daemon forwarded no row";
  const ReceivedRow& received = got->front();
  EXPECT_EQ(received.version, 0);
  ExpectRow(received, {163, ShortHostName(), "itest: " + text}, before, after);
  // The stamp as sent, with its fraction of a second and its offset.
  EXPECT_TRUE(
      std::regex_match(received.row.Texts[TSyslogRow::SenderTimestampText],
                       std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}(Z|[+-]\d\d:\d\d))")))
      << received.row.Texts[TSyslogRow::SenderTimestampText];
}

TEST_F(DaemonInteropTest, SyslogNgForwardsBothFormats) { SyslogNgForwardAndCheck("udp"); }

// network() ends each message with LF, syslog() counts its octets.
TEST_F(DaemonInteropTest, SyslogNgForwardsBothFormatsOverTcp) { SyslogNgForwardAndCheck("tcp"); }
