#pragma once

#include <QString>

// A tooltip that shows `text` as it is. Qt takes a tooltip for rich text when
// it looks like HTML (Qt::mightBeRichText), and then a sender's "<img …>"
// would be loaded and drawn: such a text comes back escaped, in a paragraph
// that keeps its spaces and line breaks, each line a paragraph of its own.
// Any other text comes back unchanged, as Qt shows it plain anyway.
QString PlainToolTip(const QString& text);
