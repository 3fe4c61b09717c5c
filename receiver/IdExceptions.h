#pragma once

#include <string>

#include "Exception.h"

// The failures of the UDP layer, with the texts that reach the user.
// EIdException, their common base, lives in the platform layer.

// A system call on a socket failed; carries the system's error number.
class EIdSocketError : public EIdException {
 public:
  // Message "Socket Error # <code>" CR LF and the text of SocketErrorText(code).
  explicit EIdSocketError(int errorCode);
  int ErrorCode() const noexcept { return errorCode_; }

 private:
  int errorCode_;
};

class EIdSocketHandleError : public EIdException {
 public:
  using EIdException::EIdException;
};

class EIdStackError : public EIdException {
 public:
  using EIdException::EIdException;
};

// The address and port of a binding are taken by another socket.
class EIdCouldNotBindSocket : public EIdSocketHandleError {
 public:
  EIdCouldNotBindSocket()
      : EIdSocketHandleError("Could not bind socket. Address and port are already in use.") {}
};

class EIdInvalidPortRange : public EIdSocketHandleError {
 public:
  EIdInvalidPortRange(int portMin, int portMax);
};

class EIdCanNotBindPortInRange : public EIdSocketHandleError {
 public:
  EIdCanNotBindPortInRange(int portMin, int portMax);
};

// Only on systems whose socket layer must be started; never raised on Linux.
class EIdStackInitializationFailed : public EIdStackError {
 public:
  EIdStackInitializationFailed() : EIdStackError("Winsock Initialization Error.") {}
};

// The listener waits on at most 64 sockets.
class EIdStackSetSizeExceeded : public EIdStackError {
 public:
  EIdStackSetSizeExceeded() : EIdStackError("Set Size Exceeded.") {}
};

class EIdInvalidSocket : public EIdException {
 public:
  EIdInvalidSocket() : EIdException("Cannot allocate socket.") {}
};

// Only on systems whose socket library is loaded at run time; never raised on Linux.
class EIdWS2StubError : public EIdException {
 public:
  explicit EIdWS2StubError(const std::string& systemText)
      : EIdException("Error on loading Winsock2 library (WS2_32.DLL): " + systemText) {}
};
