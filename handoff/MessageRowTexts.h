#pragma once

#include <array>
#include <string>

#include "DateTime.h"
#include "PackedRows.h"
#include "RegionalFormats.h"

class TIdSysLogMessage;

// The texts of a message's row (see MakeSyslogRow) as views: into the
// message, the vocabulary's shared texts, and this object's own room for the
// date and the priority number. Made again for every message without
// allocating, short of a date text longer than its reserve. One thread at a
// time; the views hold until the next Of or until the message changes.
class TMessageRowTexts {
 public:
  TMessageRowTexts();

  const TRowTexts& Of(const TIdSysLogMessage& message, TDateTime received,
                      const RegionalFormats& formats);

 private:
  std::string date_;
  std::array<char, 12> pri_{};
  TRowTexts texts_;
};
