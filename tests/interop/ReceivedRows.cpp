/*
 * Runs a syslog receiver on a port the system picks and turns each message into a row that tests
 * can wait for. The server's callback builds the row, then appends it under the mutex and wakes
 * whoever is waiting. WaitFor sleeps on that signal and searches the rows again after each one
 * until enough of them hold the token.
 */
#include "ReceivedRows.h"

#include "IdSysLogMessage.h"

ReceivedRows::ReceivedRows(Reception reception) {
  server_.SetThreadedEvent(true);
  server_.SetReceiveTcp(reception.tcp);
  server_.SetReceiveIPv6(reception.ipv6);
  TIdSocketHandle& local = server_.Bindings().Add();
  local.SetIP("127.0.0.1");
  local.SetPort(0);
  // The row is built before the lock is taken, so waiting readers are held up only by the append.
  server_.SetOnSyslog([this](TComponent*, TIdSysLogMessage& message, TIdSocketHandle&) {
    ReceivedRow received{MakeSyslogRow(message), message.MessageTime(), message.Version()};
    std::lock_guard lock(mutex_);
    rows_.push_back(std::move(received));
    added_.notify_all();
  });
  server_.SetActive(true);
  // The UDP port the system chose may be taken for TCP or IPv6 by a test
  // running beside this one: then another one is tried.
  for (int attempt = 0; attempt < 5 && !(TcpFailure().empty() && IPv6Failure().empty());
       ++attempt) {
    server_.SetActive(false);
    // Port 0 again, so that the system picks afresh instead of retrying the port that was taken.
    local.SetPort(0);
    server_.SetActive(true);
  }
}

// Members die in reverse order, the rows and the mutex before the server, so reception has to end
// here.
ReceivedRows::~ReceivedRows() { server_.SetActive(false); }

int ReceivedRows::Port() const { return server_.Bindings().Items(0).Port(); }

std::size_t ReceivedRows::Count() const {
  std::lock_guard lock(mutex_);
  return rows_.size();
}

std::optional<std::vector<ReceivedRow>> ReceivedRows::WaitFor(const std::string& token,
                                                              std::size_t count,
                                                              std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!added_.wait_for(lock, timeout, [&] { return Matching(token).size() >= count; })) {
    return std::nullopt;
  }
  return Matching(token);
}

// The caller must hold the mutex: WaitFor calls this from its wait condition, where locking again
// would deadlock.
std::vector<ReceivedRow> ReceivedRows::Matching(const std::string& token) const {
  std::vector<ReceivedRow> found;
  for (const ReceivedRow& received : rows_) {
    if (received.row.Texts[6].find(token) != std::string::npos) found.push_back(received);
  }
  return found;
}
