/* The exchange between the program and the bind helper, shared by both.
 *
 * The caller starts the helper with no arguments and an empty environment,
 * with one end of a UNIX SOCK_SEQPACKET socket pair as its standard input.
 * It sends one request, no terminator, the text
 *   "bind udp ADDRESS 514"  a UDP socket,
 *   "bind tcp ADDRESS 514"  a TCP socket, listening,
 *   "bind A.B.C.D 514"      the older form of "bind udp A.B.C.D 514",
 * where ADDRESS is an IPv4 or IPv6 address exactly as inet_ntop writes it
 * (dotted decimal; lower case, zeros shortened), without a scope id and not
 * an IPv4-mapped or IPv4-compatible IPv6 address. An IPv6 socket has
 * IPV6_V6ONLY set. The helper answers with one message: a 32-bit error number
 * in host order, 0 with the bound socket attached (SCM_RIGHTS), and exits. A
 * UDP socket's sending side is shut down; a TCP socket has SO_REUSEADDR set
 * and comes back listening, so that it cannot connect out from the port.
 * Exit codes follow <sysexits.h>:
 *   EX_OK      socket handed over
 *   EX_USAGE   malformed request or arguments given (answered EINVAL)
 *   EX_NOPERM  a port other than 514 (EACCES) or an address that is not
 *              local (EADDRNOTAVAIL)
 *   EX_OSERR   socket, bind or listen failed (answered with their error
 *              number), or the capabilities could not be dropped (EPERM)
 *   EX_IOERR   no usable channel, no request in time, or the caller gone */
#ifndef BIND_HELPER_PROTOCOL_H
#define BIND_HELPER_PROTOCOL_H

#define kBindHelperVerb "bind"
#define kBindHelperUdp "udp"
#define kBindHelperTcp "tcp"
enum {
  kBindHelperPort = 514,
  kBindHelperRequestMax = 64,
  kBindHelperWaitMilliseconds = 5000,
  kBindHelperLifetimeSeconds = 10,
};

#endif
