/*
 * Translates a system error number into a fixed English text by searching a constant table from
 * the top. The caller gets a reference to a string that lives as long as the program, so a lookup
 * copies nothing and needs no lock.
 */
#include "SocketErrorText.h"

#include <cerrno>

namespace {

// The text is a std::string rather than a character pointer, so that SocketErrorText can return a
// reference to it without building a temporary.
struct ErrorText {
  int code;
  std::string text;
};

// The texts keep their historic wording, blanks and missing full stops included.
const ErrorText kTexts[] = {
    {EINTR, "Interrupted system call."},
    {EBADF, "Bad file number."},
    {EACCES, "Access denied."},
    {EFAULT, "Bad address."},
    {EINVAL, "Invalid argument."},
    {EMFILE, "Too many open files."},
    {EWOULDBLOCK, "Operation would block. "},
    {EINPROGRESS, "Operation now in progress."},
    {EALREADY, "Operation already in progress."},
    {ENOTSOCK, "Socket operation on non-socket."},
    {EDESTADDRREQ, "Destination address required."},
    {EMSGSIZE, "Message too long."},
    {EPROTOTYPE, "Protocol wrong type for socket."},
    {ENOPROTOOPT, "Bad protocol option."},
    {EPROTONOSUPPORT, "Protocol not supported."},
    {ESOCKTNOSUPPORT, "Socket type not supported."},
    {EOPNOTSUPP, "Operation not supported on socket."},
    {EPFNOSUPPORT, "Protocol family not supported."},
    {EAFNOSUPPORT, "Address family not supported by protocol family."},
    {EADDRINUSE, "Address already in use."},
    {EADDRNOTAVAIL, "Cannot assign requested address."},
    {ENETDOWN, "Network is down."},
    {ENETUNREACH, "Network is unreachable."},
    {ENETRESET, "Net dropped connection or reset."},
    {ECONNABORTED, "Software caused connection abort."},
    {ECONNRESET, "Connection reset by peer."},
    {ENOBUFS, "No buffer space available."},
    {EISCONN, "Socket is already connected."},
    {ENOTCONN, "Socket is not connected."},
    {ESHUTDOWN, "Cannot send or receive after socket is closed."},
    {ETOOMANYREFS, "Too many references, cannot splice."},
    {ETIMEDOUT, "Connection timed out."},
    {ECONNREFUSED, "Connection refused."},
    {ELOOP, "Too many levels of symbolic links."},
    {ENAMETOOLONG, "File name too long."},
    {EHOSTDOWN, "Host is down."},
    {EHOSTUNREACH, "No route to host."},
    {ENOTEMPTY, "Directory not empty"},
};

}  // namespace

// The first row with the code wins. On Linux EAGAIN has the same value as EWOULDBLOCK, so it finds
// that row and needs none of its own.
const std::string& SocketErrorText(int errorCode) {
  static const std::string kNone;
  for (const ErrorText& row : kTexts) {
    if (row.code == errorCode) return row.text;
  }
  // Also reached for 0, which no row holds. Returning a static string keeps the reference valid
  // after the call.
  return kNone;
}
