#pragma once

#include <functional>
#include <string>

// The default host name of a new syslog message: the first IPv4 address of
// this machine's own host name, in dotted decimal.

// Looked up on the first call only (thread-safe) and kept for the process;
// empty when the lookup failed. The reference stays valid until the next
// ResetLocalHostAddress.
const std::string& LocalHostAddress();

// The system resolver: gethostname, then its first IPv4 address; empty on failure.
std::string ResolveLocalHostAddress();

// For tests: the next LocalHostAddress() call looks up again with `resolver`
// (empty function: the system resolver). A resolver that raises counts as a
// failed lookup. Must not run while messages are being made.
void ResetLocalHostAddress(std::function<std::string()> resolver = {});
