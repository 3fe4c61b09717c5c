/*
 * Builds the exceptions for malformed syslog input, putting the offending value in quotes inside a
 * fixed text. The functions return the exception, and the caller throws it.
 */
#include "EInvalidSyslogMessage.h"

#include <string>

namespace {

std::string Quoted(std::string_view prefix, std::string_view value, std::string_view suffix) {
  std::string text;
  // Room for all three pieces is reserved up front, so the appends need no further allocation.
  text.reserve(prefix.size() + value.size() + suffix.size());
  text.append(prefix).append(value).append(suffix);
  return text;
}

}  // namespace

EInvalidSyslogMessage EInvalidSyslogMessage::IncorrectPriSection() {
  return EInvalidSyslogMessage("Invalid syslog message: incorrect PRI section");
}

// The text "192" gives: Invalid syslog message: incorrect PRI number "192".
EInvalidSyslogMessage EInvalidSyslogMessage::IncorrectPriNumber(std::string_view number) {
  return EInvalidSyslogMessage(
      Quoted("Invalid syslog message: incorrect PRI number \"", number, "\""));
}

EInvalidSyslogMessage EInvalidSyslogMessage::IncorrectTimestamp(std::string_view timestamp) {
  return EInvalidSyslogMessage(
      Quoted("Invalid syslog message: incorrect timestamp \"", timestamp, "\""));
}

EInvalidSyslogMessage EInvalidSyslogMessage::SpaceInHostname(std::string_view hostname) {
  return EInvalidSyslogMessage(Quoted(
      "Invalid host name. A SYSLOG host name cannot contain any space (\"", hostname, "\")+"));
}
