#include "TestRow.h"

#include <utility>

TSyslogRow TestRow(TestRowTexts texts) {
  TSyslogRow row;
  row.Texts = {std::move(texts.Date),     std::move(texts.Peer),     std::move(texts.Host),
               std::move(texts.Priority), std::move(texts.Facility), std::move(texts.Severity),
               std::move(texts.Message)};
  row.Received = texts.Received;
  return row;
}
