/*
 * Reads /proc/self/status key by key up to VmRSS and converts its kB to MiB.
 */
#include "ResidentMemory.h"

#include <fstream>
#include <string>

double ResidentMemoryMb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kib = 0;
      status >> kib;
      return kib / 1024.0;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}
