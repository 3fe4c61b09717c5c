/* The exchange between the program and the bind helper, shared by both.
 *
 * The caller starts the helper with no arguments and an empty environment,
 * with one end of a UNIX SOCK_SEQPACKET socket pair as its standard input.
 * It sends one request, the text "bind A.B.C.D 514" (dotted-decimal IPv4
 * address, no terminator). The helper answers with one message: a 32-bit error
 * number in host order, 0 with the bound socket attached (SCM_RIGHTS), and
 * exits. The socket's sending side is shut down. Exit codes follow <sysexits.h>:
 *   EX_OK      socket handed over
 *   EX_USAGE   malformed request or arguments given (answered EINVAL)
 *   EX_NOPERM  a port other than 514 (EACCES) or an address that is not
 *              local (EADDRNOTAVAIL)
 *   EX_OSERR   socket or bind failed (answered with their error number), or
 *              the capabilities could not be dropped (EPERM)
 *   EX_IOERR   no usable channel, no request in time, or the caller gone */
#ifndef BIND_HELPER_PROTOCOL_H
#define BIND_HELPER_PROTOCOL_H

#define kBindHelperVerb "bind"
enum {
  kBindHelperPort = 514,
  kBindHelperRequestMax = 64,
  kBindHelperWaitMilliseconds = 5000,
  kBindHelperLifetimeSeconds = 10,
};

#endif
