#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DateTime.h"
#include "IdSysLogServer.h"
#include "SyslogRow.h"

// What the list would show of one received message, and what its row leaves out.
struct ReceivedRow {
  TSyslogRow row;
  TDateTime messageTime = 0;
  int version = 0;
};

// What the receiver takes besides UDP on 127.0.0.1: TCP on the same address
// and port, and UDP and TCP on the same port over IPv6.
struct Reception {
  bool tcp = false;
  bool ipv6 = false;
};

// The syslog receiver on 127.0.0.1 at a free port, making the list's row of
// every message it receives.
class ReceivedRows {
 public:
  explicit ReceivedRows(Reception reception = {});
  ~ReceivedRows();

  int Port() const;
  // Why TCP or IPv6 is not received although asked for; empty when it is.
  const std::string& TcpFailure() const { return server_.TcpFailure(); }
  const std::string& IPv6Failure() const { return server_.IPv6Failure(); }
  // Every row received so far.
  std::size_t Count() const;
  // The rows whose message text contains `token`, once there are `count` of
  // them; nullopt when they did not come within `timeout`.
  std::optional<std::vector<ReceivedRow>> WaitFor(
      const std::string& token, std::size_t count,
      std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  std::vector<ReceivedRow> Matching(const std::string& token) const;

  TIdSyslogServer server_{nullptr};
  mutable std::mutex mutex_;
  std::condition_variable added_;
  std::vector<ReceivedRow> rows_;
};
