#pragma once

#include <QString>
#include <cstddef>

class TSyslogListModel;

// The row `listRow` of the message list as the clipboard takes it: the seven
// column texts as the screen shows them, each as a cell by the rules of the
// saved files (ClipboardCell), separated by tabs, and a line break.
QString RowCopyText(const TSyslogListModel& rows, std::size_t listRow);
