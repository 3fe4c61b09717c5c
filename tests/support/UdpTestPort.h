#pragma once

#include <string>

// UDP helpers for tests on 127.0.0.1. Failures of the system calls fail the
// test that called them (GoogleTest ADD_FAILURE).

// A port that was free a moment ago (the system's choice for port 0).
int FreeUdpPort();

// True when a socket can be bound to 0.0.0.0:port right now.
bool UdpPortIsFree(int port);

// Sends one datagram to 127.0.0.1:port.
void SendUdp(int port, const std::string& datagram);
