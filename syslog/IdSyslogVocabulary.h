#pragma once

#include <cstdint>

// Facility of a syslog message. The ordinal order differs from the wire code in
// two places: sfClockDaemonOne (ordinal 8) has code 9, sfUUCP (ordinal 9) code 8.
enum TIdSyslogFacility : std::uint8_t {
  sfKernel,
  sfUserLevel,
  sfMailSystem,
  sfSystemDaemon,
  sfSecurityOne,
  sfSysLogInternal,
  sfLPR,
  sfNNTP,
  sfClockDaemonOne,
  sfUUCP,
  sfSecurityTwo,
  sfFTPDaemon,
  sfNTP,
  sfLogAudit,
  sfLogAlert,
  sfClockDaemonTwo,
  sfLocalUseZero,
  sfLocalUseOne,
  sfLocalUseTwo,
  sfLocalUseThree,
  sfLocalUseFour,
  sfLocalUseFive,
  sfLocalUseSix,
  sfLocalUseSeven
};

// Severity of a syslog message; code = ordinal.
enum TIdSyslogSeverity : std::uint8_t {
  slEmergency,
  slAlert,
  slCritical,
  slError,
  slWarning,
  slNotice,
  slInformational,
  slDebug
};

// Priority number: facility code * 8 + severity code, 0..191.
using TIdSyslogPRI = std::uint8_t;

// All of these are constant and safe to call from any thread.
// Wire code of a facility; a value outside the enumeration gives 23.
std::uint16_t FacilityCode(TIdSyslogFacility facility);
// Facility of a wire code; a code above 23 gives sfLocalUseSeven. Inline:
// every parsed message asks for it.
constexpr TIdSyslogFacility FacilityFromCode(std::uint16_t code) {
  if (code > 23) return sfLocalUseSeven;
  if (code == 8) return sfUUCP;
  if (code == 9) return sfClockDaemonOne;
  return static_cast<TIdSyslogFacility>(code);
}
// Code of a severity; a value outside the enumeration gives 7.
std::uint16_t SeverityCode(TIdSyslogSeverity severity);
// Severity of a code; a code above 7 gives slDebug.
constexpr TIdSyslogSeverity SeverityFromCode(std::uint16_t code) {
  return code > 7 ? slDebug : static_cast<TIdSyslogSeverity>(code);
}

// English display texts (static storage). A value outside the enumeration gives
// "Unknown or illegale facility code" / "Unknown or illegale security code".
const char* FacilityText(TIdSyslogFacility facility);
const char* SeverityText(TIdSyslogSeverity severity);
