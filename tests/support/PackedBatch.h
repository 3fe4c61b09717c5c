#pragma once

#include "PackedRows.h"
#include "SyslogRow.h"

// `rows` (any sequence of TSyslogRow) packed as the hand-off queue hands a
// batch to the message list.
template <typename Rows>
TPackedRows Packed(const Rows& rows) {
  TPackedRows packed;
  for (const TSyslogRow& row : rows) packed.Append(row);
  return packed;
}
