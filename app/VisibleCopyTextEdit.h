#pragma once

#include <QPlainTextEdit>

class QMimeData;

// A text field that shows a sender's text: what is selected in it goes to
// the clipboard, the X11 selection or a drag by the clipboard's rules
// (ClipboardCell), as the pane's "Kopieren" copies it. Main thread only.
class TVisibleCopyTextEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  QMimeData* createMimeDataFromSelection() const override;
};
