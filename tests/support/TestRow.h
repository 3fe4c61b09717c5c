#pragma once

#include <string>

#include "DateTime.h"
#include "IdSyslogVocabulary.h"
#include "PackedRows.h"
#include "SyslogRow.h"

// The column texts of a row that a test makes, in the list's order. What a
// test leaves out is a notice from "host" at 192.0.2.1 on 3/5/24; a test that
// checks a text names it, e.g. TestRow({.Host = "web1", .Message = "disk full"}).
struct TestRowTexts {
  std::string Date = "3/5/24";
  std::string Peer = "192.0.2.1";
  std::string Host = "host";
  std::string Priority = "13";
  std::string Facility = "user-level messages";
  std::string Severity = "Notice: normal but significant condition";
  std::string Message;
  TDateTime Received = 0;
};

// A row of the message list holding `texts` in its seven columns, received at
// their time; no details, no datagram.
TSyslogRow TestRow(TestRowTexts texts);

// Makes `row` show the vocabulary's texts of `facility` and `severity` as the
// listener's rows do: referred to by their shared numbers, not held.
void ShareVocabulary(TRowTexts& row, TIdSyslogFacility facility, TIdSyslogSeverity severity);
