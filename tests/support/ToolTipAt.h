#pragma once

#include <QPoint>
#include <QString>

class QWidget;

// The tooltip that `widget` shows when the pointer rests at `at`, in its own
// coordinates: asked for as a resting pointer asks, so that a widget that
// brings its tip up to date then does so. A tip shown before is hidden first,
// so that it is never read for this one. Empty where the widget shows none.
// A view's cell: ToolTipAt(view.viewport(), view.visualRect(index).center()).
QString ToolTipAt(QWidget* widget, QPoint at = QPoint(1, 1));
