#pragma once

#include <QWidget>

#include "MessageDetails.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QVBoxLayout;

// The pane below the message list that shows one row in detail: its fields,
// the SD-ELEMENTs of an RFC 5424 message as small tables, the whole message
// text, and beside them the datagram as received, as text and as a hex view.
// "Kopieren" puts all of it on the clipboard. Hidden at start. Main thread only.
class TDetailPane : public QWidget {
  Q_OBJECT

 public:
  // At most this many SD-ELEMENTs get a table of their own, so that a
  // datagram full of tiny elements cannot make the pane slow; the datagram
  // and "Kopieren" still hold all of them.
  static constexpr int MaxElementTables = 32;

  explicit TDetailPane(QWidget* parent = nullptr);

  // Shows `details`; ShowNothing empties the pane (no current row).
  void Show(TMessageDetails details);
  void ShowNothing();
  // The text that "Kopieren" copies; empty while nothing is shown.
  QString CopyText() const;
  // Puts CopyText() on the clipboard.
  void Copy();

  QTableWidget* Fields = nullptr;
  // One table per SD-ELEMENT, captioned by its SD-ID, made for each row;
  // beyond MaxElementTables a line says how many more there are.
  QWidget* Elements = nullptr;
  QPlainTextEdit* MessageText = nullptr;
  QLabel* DatagramLabel = nullptr;
  QPlainTextEdit* DatagramText = nullptr;
  QPlainTextEdit* HexText = nullptr;
  QPushButton* CopyButton = nullptr;
  // The left column: fields, SD-ELEMENTs and text.
  QScrollArea* Scroll = nullptr;

 private:
  void ShowElements();

  TMessageDetails details_;
  bool shown_ = false;
  QVBoxLayout* elementsLayout_ = nullptr;
};
