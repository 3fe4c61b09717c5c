#pragma once

#include <cstdint>

// Figures the kernel keeps of this process, read from /proc.

// Datagrams that the kernel dropped at the UDP socket bound to local `port`
// (its receive buffer was full); 0 when no such socket is listed.
std::uint64_t UdpSocketDrops(int port);

// Starts a new measurement of the peak resident memory.
void ResetPeakResidentMemory();
// The peak resident memory since the last reset (or start), in MiB.
double PeakResidentMemoryMb();

// Time the calling thread has spent waiting on a run queue for a CPU, in
// nanoseconds: how long it was ready to run but others ran.
std::uint64_t CurrentThreadRunQueueWaitNs();
