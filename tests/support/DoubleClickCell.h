#pragma once

class QAbstractItemView;

// Double-clicks the cell at `row` and `column` of `view`'s model as a user
// does: scrolled into sight, a click in the middle of what shows of it, whose
// press picks the cell, then the double click there. Waits for the cell to
// be laid out in sight first; false, with nothing clicked, where it never is.
[[nodiscard]] bool DoubleClickCell(QAbstractItemView& view, int row, int column);
