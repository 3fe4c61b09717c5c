#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The helper as built in this tree.
const char* BuiltBindHelper();

// Starts the built helper with `channel` as standard input (-1: closed),
// the given extra arguments and an empty environment.
pid_t StartHelper(int channel, const std::vector<std::string>& arguments = {});
// Waits for the helper's end, at most 30 s (then kills it); its exit code,
// or -1 when it did not exit normally.
int HelperExitCode(pid_t pid);

// Waits for the helper's end, at most 30 s, without reaping it, and reads
// its capability sets as it ended: "CapInh: … CapPrm: … CapEff: … CapAmb: …"
// from /proc, empty when they cannot be read.
std::string CapabilitiesAtEnd(pid_t pid);

// What the helper answered on its channel and how it ended.
struct HelperRun {
  int exitCode = -1;
  bool answered = false;
  std::int32_t error = -1;
  int socket = -1;           // owned by the caller
  std::string capabilities;  // as CapabilitiesAtEnd gives them
};

// The capability sets of a helper that dropped every capability.
extern const char* const kNoCapabilities;

// Expects an answer with `error` and no socket, from a helper that ended with
// `exitCode` and no capability.
void ExpectRefusal(const HelperRun& run, std::int32_t error, int exitCode);

// One exchange over a fresh SOCK_SEQPACKET pair: sends `request`, reads the
// answer (at most 30 s) and reaps the helper.
HelperRun Exchange(const std::string& request, const std::vector<std::string>& arguments = {});

// Reads one answer from `channel`: error number and any descriptor.
bool ReadAnswer(int channel, HelperRun& run);

// Runs `work` in a child process whose effective set lacks the capability to
// bind low ports (as an ordinary user's process does) and returns the text it
// gave back; a crash or exception gives a text saying so.
std::string RunWithoutBindPrivilege(const std::function<std::string()>& work);

// Whether this process may bind UDP `port` on 127.0.0.1 itself: 0 when it
// may, otherwise the bind's error number.
int OwnBindError(int port);

// The same for a socket of `family` and `type` on `address`, prepared as the
// helper prepares it (IPv6 alone, SO_REUSEADDR for TCP).
int OwnBindError(int family, int type, const std::string& address, int port);

// The address `text` of `family` with `port`, as bind takes it.
struct sockaddr_storage SocketAddress(int family, const std::string& text, int port);
