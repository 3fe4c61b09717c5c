/*
 * Checks the syslog facility and severity tables in both directions, from enumeration value to
 * numeric code and text, and from code back to value. The rows of both tables stand in enumeration
 * order and the tests walk them with a running counter, so a row's position is part of what is
 * checked. The last test feeds in values beyond both ranges and expects the last entry's code or
 * value, but a separate text.
 */
#include <gtest/gtest.h>

#include <string>

#include "IdSyslogVocabulary.h"

namespace {

struct FacilityRow {
  TIdSyslogFacility facility;
  std::uint16_t code;
  const char* text;
};

// Row order follows the enumeration, not the codes: sfClockDaemonOne stands at ordinal 8 with code
// 9, and sfUUCP at ordinal 9 with code 8. Sorting the rows by code would break the ordinal check.
const FacilityRow kFacilities[] = {
    {sfKernel, 0, "kernel messages"},
    {sfUserLevel, 1, "user-level messages"},
    {sfMailSystem, 2, "mail system"},
    {sfSystemDaemon, 3, "system daemons"},
    {sfSecurityOne, 4, "security/authorization messages (1)"},
    {sfSysLogInternal, 5, "messages generated internally by syslogd"},
    {sfLPR, 6, "line printer subsystem"},
    {sfNNTP, 7, "network news subsystem"},
    {sfClockDaemonOne, 9, "clock daemon (1)"},
    {sfUUCP, 8, "UUCP subsystem"},
    {sfSecurityTwo, 10, "security/authorization messages (2)"},
    {sfFTPDaemon, 11, "FTP daemon"},
    {sfNTP, 12, "NTP subsystem"},
    {sfLogAudit, 13, "log audit"},
    {sfLogAlert, 14, "log alert"},
    {sfClockDaemonTwo, 15, "clock daemon (2)"},
    {sfLocalUseZero, 16, "local use 0  (local0)"},
    {sfLocalUseOne, 17, "local use 1  (local1)"},
    {sfLocalUseTwo, 18, "local use 2  (local2)"},
    {sfLocalUseThree, 19, "local use 3  (local3)"},
    {sfLocalUseFour, 20, "local use 4  (local4)"},
    {sfLocalUseFive, 21, "local use 5  (local5)"},
    {sfLocalUseSix, 22, "local use 6  (local6)"},
    {sfLocalUseSeven, 23, "local use 7  (local7)"},
};

struct SeverityRow {
  TIdSyslogSeverity severity;
  const char* text;
};

// There is no code column because the row index is the code: slEmergency is 0 and slDebug, the
// eighth row, is 7.
const SeverityRow kSeverities[] = {
    {slEmergency, "Emergency: system is unusable"},
    {slAlert, "Alert: action must be taken immediately"},
    {slCritical, "Critical: critical conditions"},
    {slError, "Error: error conditions"},
    {slWarning, "Warning: warning conditions"},
    {slNotice, "Notice: normal but significant condition"},
    {slInformational, "Informational: informational messages"},
    {slDebug, "Debug: debug-level messages"},
};

}  // namespace

TEST(Vocabulary, FacilitiesHaveTheirOrdinalCodeAndText) {
  int ordinal = 0;
  for (const FacilityRow& row : kFacilities) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(static_cast<int>(row.facility), ordinal++);
    EXPECT_EQ(FacilityCode(row.facility), row.code);
    EXPECT_EQ(FacilityFromCode(row.code), row.facility);
    EXPECT_STREQ(FacilityText(row.facility), row.text);
  }
}

TEST(Vocabulary, SeveritiesHaveTheirCodeAndText) {
  std::uint16_t code = 0;
  for (const SeverityRow& row : kSeverities) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(SeverityCode(row.severity), code);
    EXPECT_EQ(SeverityFromCode(code), row.severity);
    EXPECT_STREQ(SeverityText(row.severity), row.text);
    ++code;
  }
}

TEST(Vocabulary, ValuesOutsideTheEnumerationsGiveTheLastEntries) {
  // The cast makes a value just past sfLocalUseSeven, whose ordinal is 23.
  const auto facility = static_cast<TIdSyslogFacility>(24);
  const auto severity = static_cast<TIdSyslogSeverity>(200);
  EXPECT_EQ(FacilityCode(facility), 23);
  EXPECT_STREQ(FacilityText(facility), "Unknown or illegale facility code");
  // One past the end and the largest 16-bit code both fall back to the same last entry.
  EXPECT_EQ(FacilityFromCode(24), sfLocalUseSeven);
  EXPECT_EQ(FacilityFromCode(65535), sfLocalUseSeven);
  EXPECT_EQ(SeverityCode(severity), 7);
  EXPECT_STREQ(SeverityText(severity), "Unknown or illegale security code");
  EXPECT_EQ(SeverityFromCode(8), slDebug);
}
