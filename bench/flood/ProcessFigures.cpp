#include "ProcessFigures.h"

#include <fstream>
#include <sstream>
#include <string>

std::uint64_t UdpSocketDrops(int port) {
  std::ifstream table("/proc/net/udp");
  std::string line;
  std::getline(table, line);  // the header
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot;
    std::string local;
    fields >> slot >> local;
    const auto colon = local.find(':');
    if (colon == std::string::npos || std::stoi(local.substr(colon + 1), nullptr, 16) != port) {
      continue;
    }
    // The drop count is the line's last field.
    std::string field;
    std::string last;
    while (fields >> field) last = field;
    return std::stoull(last);
  }
  return 0;
}

void ResetPeakResidentMemory() {
  // "5" resets the peak resident set size (VmHWM) of the process.
  std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakResidentMemoryMb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
  }
  return 0;
}

std::uint64_t CurrentThreadRunQueueWaitNs() {
  // "<time on cpu> <time waiting on a run queue> <timeslices>"
  std::ifstream schedstat("/proc/thread-self/schedstat");
  std::uint64_t onCpu = 0;
  std::uint64_t waiting = 0;
  schedstat >> onCpu >> waiting;
  return waiting;
}
