/*
 * Translates facility and severity ordinals into wire codes and display texts. Codes go through a
 * range check and, for facilities, a swap of two values; texts are looked up directly by ordinal.
 * An out-of-range value gives the highest code but an "unknown" text.
 */
#include "IdSyslogVocabulary.h"

#include <array>

namespace {

// Indexed by ordinal, not by wire code: entry 8 is the clock daemon, whose code is 9. Keep the
// order of the enumeration; an entry removed without lowering the size would leave a null pointer
// at the end.
constexpr std::array<const char*, 24> kFacilityTexts = {
    "kernel messages",
    "user-level messages",
    "mail system",
    "system daemons",
    "security/authorization messages (1)",
    "messages generated internally by syslogd",
    "line printer subsystem",
    "network news subsystem",
    "clock daemon (1)",
    "UUCP subsystem",
    "security/authorization messages (2)",
    "FTP daemon",
    "NTP subsystem",
    "log audit",
    "log alert",
    "clock daemon (2)",
    "local use 0  (local0)",
    "local use 1  (local1)",
    "local use 2  (local2)",
    "local use 3  (local3)",
    "local use 4  (local4)",
    "local use 5  (local5)",
    "local use 6  (local6)",
    "local use 7  (local7)",
};
constexpr const char* kUnknownFacility = "Unknown or illegale facility code";

constexpr std::array<const char*, 8> kSeverityTexts = {
    "Emergency: system is unusable",         "Alert: action must be taken immediately",
    "Critical: critical conditions",         "Error: error conditions",
    "Warning: warning conditions",           "Notice: normal but significant condition",
    "Informational: informational messages", "Debug: debug-level messages",
};
constexpr const char* kUnknownSeverity = "Unknown or illegale security code";

// Ordinals 8 and 9 swap their codes; all others are equal to their code.
constexpr std::uint16_t SwapUucpAndClock(std::uint16_t value) {
  // The swap is its own inverse, matching FacilityFromCode: sfUUCP, ordinal 9, gives code 8, and
  // code 8 gives sfUUCP again.
  if (value == 8) return 9;
  if (value == 9) return 8;
  return value;
}

}  // namespace

std::uint16_t FacilityCode(TIdSyslogFacility facility) {
  // The enumeration's byte can hold values up to 255, so the range is checked before the swap.
  if (facility > sfLocalUseSeven) return 23;
  return SwapUucpAndClock(facility);
}

std::uint16_t SeverityCode(TIdSyslogSeverity severity) {
  if (severity > slDebug) return 7;
  return severity;
}

const char* FacilityText(TIdSyslogFacility facility) {
  if (facility >= kFacilityTexts.size()) return kUnknownFacility;
  return kFacilityTexts[facility];
}

const char* SeverityText(TIdSyslogSeverity severity) {
  if (severity >= kSeverityTexts.size()) return kUnknownSeverity;
  return kSeverityTexts[severity];
}
