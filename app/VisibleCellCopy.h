#pragma once

class QAbstractItemView;

// Ctrl+C on `view` copies its current cell by the clipboard's rules
// (ClipboardCell) instead of as it stands: the view shows a sender's texts.
// Main thread only.
void CopyCellsVisibly(QAbstractItemView* view);
