#pragma once

#include <functional>
#include <string>

// The default host name of a new syslog message: the first IPv4 address of
// this machine's own host name, in dotted decimal.

// Starts the lookup on a thread of its own and returns at once, so that a
// resolver that hangs (a dead DNS server) holds up nobody. Does nothing when
// the address is known or a lookup is under way. Any thread.
void StartLocalHostAddressLookup();

// The address, looked up once per process (thread-safe) and kept; empty when
// the lookup failed. While a lookup started by StartLocalHostAddressLookup is
// still running it is empty too and the caller does not wait: every parse
// replaces the default anyway. Without a started lookup the first call looks
// up on the calling thread and other callers wait for it. The reference stays
// valid until the next ResetLocalHostAddress.
const std::string& LocalHostAddress();

// The system resolver: gethostname, then its first IPv4 address; empty on failure.
std::string ResolveLocalHostAddress();

// For tests: forgets the address; the next lookup uses `resolver` (empty
// function: the system resolver). A resolver that raises counts as a failed
// lookup; the result of a lookup started before the reset is dropped. Must not
// run while messages are being made.
void ResetLocalHostAddress(std::function<std::string()> resolver = {});
