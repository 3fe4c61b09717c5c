#pragma once

#include <chrono>
#include <string>
#include <vector>

// A program started with its arguments (no shell), its output going to the
// test's. Ended with SIGTERM, then SIGKILL, when destroyed while it runs.
class ChildProcess {
 public:
  // `environment` entries ("NAME=value") are added to the test's own.
  explicit ChildProcess(const std::vector<std::string>& argv,
                        const std::vector<std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // The process id while it runs (until Wait or Stop saw its end).
  int Pid() const { return pid_; }
  // Waits for the end; the exit status, or -1 when it did not end within
  // `timeout` (it is then killed) or ended by a signal.
  int Wait(std::chrono::milliseconds timeout);
  // SIGTERM, a bounded wait, then SIGKILL.
  void Stop();

 private:
  int pid_ = -1;
};

// Runs a program to its end within `timeout`; its exit status, or -1.
int RunProgram(const std::vector<std::string>& argv,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
