#pragma once

class QAbstractItemView;

// Double-clicks the cell at `row` and `column` of `view`'s model at its
// centre, as a user does: scrolled into sight, then a click, whose press
// picks the cell, then the double click. Waits for the cell to be laid out
// inside the view first; false, with nothing clicked, where it never is.
[[nodiscard]] bool DoubleClickCell(QAbstractItemView& view, int row, int column);
