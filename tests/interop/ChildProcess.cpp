/*
 * Starts a program with posix_spawnp and collects its exit status by polling. pid_ is positive
 * only from a successful start until the child has been waited for, and Wait and Stop do nothing
 * without it. The destructor goes through Stop, which relies on Wait for the final SIGKILL.
 */
#include "ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace {

// The pointers refer into `texts`, which must stay alive and unchanged until the spawn; the null
// marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) variables.emplace_back(*entry);
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::vector<char*> args = Pointers(arguments);
  std::vector<char*> env = Pointers(variables);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env.data()) == 0) pid_ = pid;
}

ChildProcess::~ChildProcess() { Stop(); }

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  // With WNOHANG, 0 means that the child still runs.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Once collected, the id may be given to another process, so it must not be signalled again.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  Wait(std::chrono::seconds(5));
}

int RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  ChildProcess program(argv);
  return program.Wait(timeout);
}
