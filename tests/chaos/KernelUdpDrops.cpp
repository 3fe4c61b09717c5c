/*
 * Reads the kernel's table of UDP sockets line by line and keeps, by inode, the drop count of each
 * line whose local port matches; an unreadable table gives an empty map.
 */
#include "KernelUdpDrops.h"

#include <fstream>
#include <sstream>
#include <string>

std::map<unsigned long, std::uint64_t> KernelUdpDrops(int port) {
  std::map<unsigned long, std::uint64_t> drops;
  std::ifstream table("/proc/net/udp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ref pointer drops
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, pointer;
    unsigned long inode = 0;
    int references = 0;
    std::uint64_t dropped = 0;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode >> references >> pointer >> dropped;
    if (!fields) continue;
    const auto colon = local.find(':');
    if (colon == std::string::npos) continue;
    // The port stands in hex after the colon: 0100007F:0202 is port 514.
    if (std::stoi(local.substr(colon + 1), nullptr, 16) == port) drops[inode] = dropped;
  }
  return drops;
}
