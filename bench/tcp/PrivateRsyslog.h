#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

// rsyslogd from its Debian package, run in the foreground with a folder of
// its own in /tmp (configuration, pid file, work folder): it receives on
// imtcp at 127.0.0.1 and writes every message as one line to a file there.
// No system service, socket or file is touched; the daemon is ended and the
// folder removed with the object.
class PrivateRsyslog {
 public:
  // The folder holding usr/sbin/rsyslogd: $SYSLOG_INTEROP_DAEMONS, the tree
  // that scripts/interop-deps.sh unpacks, or the system; empty when none has it.
  static std::filesystem::path FindTree();

  explicit PrivateRsyslog(const std::filesystem::path& tree);
  ~PrivateRsyslog();
  PrivateRsyslog(const PrivateRsyslog&) = delete;
  PrivateRsyslog& operator=(const PrivateRsyslog&) = delete;

  // Whether it runs and takes connections.
  bool Listening() const { return listening_; }
  int Port() const { return port_; }
  // The lines written so far that hold `token` (the daemon's own messages
  // go to the file too). Reads only what was added since the last call.
  std::uint64_t Lines(const std::string& token);
  // The CPU time of the daemon, all its threads, so far.
  std::int64_t CpuNs() const;

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
  bool listening_ = false;
  std::uint64_t readBytes_ = 0;
  std::uint64_t lines_ = 0;
  std::string unfinished_;  // the start of a line not yet ended
};
