#include "VisibleCopyTextEdit.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "ClipboardText.h"

QMimeData* TVisibleCopyTextEdit::createMimeDataFromSelection() const {
  // Plain text only: a rich flavour would carry the text as it stands.
  auto* mime = new QMimeData;
  mime->setText(ClipboardCell(textCursor().selection().toPlainText()));
  return mime;
}
