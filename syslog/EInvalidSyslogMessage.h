#pragma once

#include <string_view>

#include "Exception.h"

// Failure of the syslog message classes. The named constructors give the four
// texts that the message and its parser raise.
class EInvalidSyslogMessage : public EIdException {
 public:
  using EIdException::EIdException;

  static EInvalidSyslogMessage IncorrectPriSection();
  // `number` is the offending priority number or digit text.
  static EInvalidSyslogMessage IncorrectPriNumber(std::string_view number);
  static EInvalidSyslogMessage IncorrectTimestamp(std::string_view timestamp);
  static EInvalidSyslogMessage SpaceInHostname(std::string_view hostname);
};
