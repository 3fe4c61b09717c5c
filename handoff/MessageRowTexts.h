#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "DateTime.h"
#include "PackedRows.h"
#include "RegionalFormats.h"
#include "RowDatagram.h"

class TIdSysLogMessage;

// The texts of a message's row (see MakeSyslogRow) as views: into the
// message, the vocabulary's shared texts, and this object's own room for the
// date, the priority number and the packed datagram. Made again for every
// message without allocating, short of a date text longer than its reserve.
// One thread at a time; the views hold until the next Of or until the message
// changes.
class TMessageRowTexts {
 public:
  TMessageRowTexts();

  // `port`: the sender's, 0 when unknown.
  const TRowTexts& Of(const TIdSysLogMessage& message, TDateTime received,
                      const RegionalFormats& formats, std::uint16_t port = 0);

 private:
  void PackDatagram(const TIdSysLogMessage& message, std::uint16_t port);

  std::string date_;
  // A datagram whose end the message left unparsed, put together again.
  std::string wholeDatagram_;
  TDatagramPacker datagram_;
  std::array<char, 12> pri_{};
  TRowTexts texts_;
};
