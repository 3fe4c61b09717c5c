/*
 * Builds list rows for tests, with texts either held by the row or shared.
 */
#include "TestRow.h"

#include <utility>

#include "SharedRowTexts.h"

TSyslogRow TestRow(TestRowTexts texts) {
  TSyslogRow row;
  row.Texts = {std::move(texts.Date),     std::move(texts.Peer),     std::move(texts.Host),
               std::move(texts.Priority), std::move(texts.Facility), std::move(texts.Severity),
               std::move(texts.Message)};
  row.Received = texts.Received;
  return row;
}

void ShareVocabulary(TRowTexts& row, TIdSyslogFacility facility, TIdSyslogSeverity severity) {
  // Columns 4 and 5 are facility and severity, as in TestRow; the numbers come first because the
  // texts are looked up from them.
  row.Shared[4] = SharedFacilityText(facility);
  row.Shared[5] = SharedSeverityText(severity);
  row.Texts[4] = SharedText(row.Shared[4]);
  row.Texts[5] = SharedText(row.Shared[5]);
}
