#pragma once

#include <cstdint>
#include <map>

// The system's own drop counter of every IPv4 UDP socket bound to `port`, by
// the socket's inode, as /proc/net/udp shows it. Empty where there is none.
std::map<unsigned long, std::uint64_t> KernelUdpDrops(int port);
