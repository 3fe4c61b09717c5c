#pragma once

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "RegionalFormats.h"
#include "StructuredData.h"
#include "SyslogRow.h"

// Everything the detail pane shows of one row: its fields with their
// captions, for an RFC 5424 message its SD-ELEMENTs, the whole message text,
// and the datagram as received when the row keeps it.
struct TMessageDetails {
  std::vector<std::pair<QString, QString>> Fields;
  std::vector<TSdElement> Elements;
  QString Message;
  bool HasDatagram = false;
  std::string Datagram;
};

// The details of `row`; times in `formats`. The RFC 5424 header fields are
// read from the datagram again, so a row without one shows only those that
// it holds as texts.
TMessageDetails DetailsOf(const TSyslogRow& row, const RegionalFormats& formats);

// All of it as one text, as "Kopieren" puts it on the clipboard: a line per
// field ("caption: value"), the SD-ELEMENTs with a line per parameter, the
// message text, the datagram's text and its hex view. The sender's texts
// follow the clipboard's rules (ClipboardText; the message and the datagram,
// which start a line, ClipboardCell); the hex view is as shown.
QString DetailsText(const TMessageDetails& details);

// What the pane says where the row keeps no datagram.
QString NoDatagramText();
