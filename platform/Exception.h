#pragma once

#include <exception>
#include <string>

// Base of every failure that carries a message text. Texts are byte strings.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A text or value that cannot be converted (integers, dates, times, Assign).
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A stream that cannot deliver the bytes asked for.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

// Common base of the network and syslog components' failures.
class EIdException : public Exception {
 public:
  using Exception::Exception;
};
