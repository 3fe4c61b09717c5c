/*
 * Shows one message in two halves: on the left its fields, structured data and text in a common
 * scrolling column, on the right the datagram as text and as hex. The constructor builds the fixed
 * widgets once, while the tables for the structured data are thrown away and rebuilt with every
 * message. Show and ShowNothing first store the new state in details_ and shown_, then refill the
 * widgets from it. Copying reads the same two members and not the widgets, so both must change
 * together.
 */
#include "DetailPane.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "HexView.h"
#include "TextFromBytes.h"
#include "VisibleCellCopy.h"
#include "VisibleCopyTextEdit.h"

namespace {

// Edit is the class of the widget made; the result is returned as the common base, so callers
// treat the different kinds alike.
template <typename Edit = TVisibleCopyTextEdit>
QPlainTextEdit* ReadOnlyText(QWidget* parent, const char* name) {
  auto* edit = new Edit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  return edit;
}

// A read-only table of two columns, one line per row, as high as its rows:
// the pane's column scrolls as a whole instead of each table on its own.
QTableWidget* PairTable(QWidget* parent, const QString& first, const QString& second) {
  auto* table = new QTableWidget(0, 2, parent);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->verticalHeader()->hide();
  // Rows of one fixed height let FitHeightToRows multiply instead of measuring each row.
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table->setHorizontalHeaderLabels({first, second});
  table->horizontalHeader()->setStretchLastSection(true);
  CopyCellsVisibly(table);
  return table;
}

// Without scroll bars of its own, a table shows just what its height leaves room for, so this must
// follow each change of the row count that is to be seen in full. With a frame of 1, three rows of
// 20 and a hidden header the height is 2 + 60 = 62.
void FitHeightToRows(QTableWidget* table) {
  int height =
      2 * table->frameWidth() + table->rowCount() * table->verticalHeader()->defaultSectionSize();
  // Unlike isVisible, isHidden is already right before the table is on the screen: it tells
  // whether the header was hidden on purpose.
  if (!table->horizontalHeader()->isHidden())
    height += table->horizontalHeader()->sizeHint().height();
  table->setFixedHeight(height);
}

// Wide enough for a whole line of the hex view, so its characters are not cut.
int HexLineWidth(const QPlainTextEdit* edit) {
  // Sixteen bytes are passed in and the first line of the result is measured; two more digits, the
  // frame on both sides and the vertical scroll bar are then added.
  const QString line = HexView(std::string(16, '0')).section(QChar(u'\n'), 0, 0);
  return edit->fontMetrics().horizontalAdvance(line + QStringLiteral("00")) +
         2 * edit->frameWidth() + edit->verticalScrollBar()->sizeHint().width();
}

void Fill(QTableWidget* table, const std::vector<std::pair<QString, QString>>& pairs) {
  // The rows must exist before items are set in them. The table owns its items and deletes the one
  // that a new item replaces.
  table->setRowCount(static_cast<int>(pairs.size()));
  for (int i = 0; i < table->rowCount(); ++i) {
    const auto& [name, value] = pairs[static_cast<std::size_t>(i)];
    table->setItem(i, 0, new QTableWidgetItem(name));
    table->setItem(i, 1, new QTableWidgetItem(value));
  }
  table->resizeColumnToContents(0);
  FitHeightToRows(table);
}

}  // namespace

TDetailPane::TDetailPane(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DetailPane"));
  Fields = PairTable(this, QStringLiteral("Feld"), QStringLiteral("Wert"));
  Fields->setObjectName(QStringLiteral("DetailFields"));
  Fields->horizontalHeader()->hide();
  Elements = new QWidget(this);
  Elements->setObjectName(QStringLiteral("DetailElements"));
  elementsLayout_ = new QVBoxLayout(Elements);
  elementsLayout_->setContentsMargins(0, 0, 0, 0);
  MessageText = ReadOnlyText(this, "DetailMessage");
  DatagramLabel = new QLabel(this);
  DatagramLabel->setObjectName(QStringLiteral("DetailDatagramLabel"));
  DatagramText = ReadOnlyText(this, "DetailDatagram");
  // The hex view shows no control characters; it is copied as shown.
  HexText = ReadOnlyText<QPlainTextEdit>(this, "DetailHex");
  HexText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  HexText->setLineWrapMode(QPlainTextEdit::NoWrap);
  HexText->setMinimumWidth(HexLineWidth(HexText));
  CopyButton = new QPushButton(QStringLiteral("Kopieren"), this);
  CopyButton->setObjectName(QStringLiteral("DetailCopy"));
  connect(CopyButton, &QPushButton::clicked, this, &TDetailPane::Copy);

  // The fields, the SD-ELEMENTs and the text scroll together in one column.
  auto* column = new QWidget;
  auto* left = new QVBoxLayout(column);
  left->setContentsMargins(0, 0, 0, 0);
  // Adding a widget to this layout makes the column its parent in place of the pane, so it scrolls
  // with the column.
  left->addWidget(Fields);
  left->addWidget(Elements);
  left->addWidget(new QLabel(QStringLiteral("Meldung:"), column));
  MessageText->setMinimumHeight(5 * MessageText->fontMetrics().height());
  left->addWidget(MessageText, 1);
  Scroll = new QScrollArea(this);
  Scroll->setObjectName(QStringLiteral("DetailScroll"));
  Scroll->setWidgetResizable(true);
  Scroll->setFrameShape(QFrame::NoFrame);
  Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The column was made without a parent; from here on the scroll area owns it.
  Scroll->setWidget(column);
  auto* right = new QVBoxLayout;
  right->addWidget(DatagramLabel);
  right->addWidget(DatagramText, 1);
  right->addWidget(HexText, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CopyButton);
  buttons->addStretch();
  right->addLayout(buttons);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  // Spare width goes to the left half, while the right half keeps what the hex view needs.
  layout->addWidget(Scroll, 1);
  layout->addLayout(right, 0);
  // Comes last because it touches nearly every widget made above.
  ShowNothing();
}

void TDetailPane::Show(TMessageDetails details) {
  // Stored before anything is filled, as ShowElements takes its data from details_ and not from a
  // parameter.
  details_ = std::move(details);
  shown_ = true;
  Fill(Fields, details_.Fields);
  ShowElements();
  MessageText->setPlainText(details_.Message);
  // The flag decides, not the size: a datagram that was received empty still shows, with 0 bytes.
  if (details_.HasDatagram) {
    DatagramLabel->setText(
        QStringLiteral("Datagramm, wie empfangen (%1 Bytes):").arg(details_.Datagram.size()));
    DatagramText->setPlainText(TextFromBytes(details_.Datagram));
    HexText->setPlainText(HexView(details_.Datagram));
  } else {
    DatagramLabel->setText(NoDatagramText());
    DatagramText->clear();
    HexText->clear();
  }
  CopyButton->setEnabled(true);
}

void TDetailPane::ShowNothing() {
  details_ = TMessageDetails();
  shown_ = false;
  Fields->setRowCount(0);
  // Works on the details just emptied, so it removes the old tables and hides their container.
  ShowElements();
  MessageText->clear();
  DatagramLabel->setText(QStringLiteral("Keine Meldung gewählt."));
  DatagramText->clear();
  HexText->clear();
  CopyButton->setEnabled(false);
}

void TDetailPane::ShowElements() {
  // takeAt hands over the item but deletes neither it nor its widget, so both are deleted here. It
  // returns null once the layout is empty, which ends the loop.
  while (QLayoutItem* item = elementsLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const auto& elements = details_.Elements;
  // Each element costs a label and a table of widgets, so a message with very many of them is
  // capped.
  const std::size_t tables = std::min<std::size_t>(elements.size(), MaxElementTables);
  for (std::size_t i = 0; i < tables; ++i) {
    const TSdElement& element = elements[i];
    auto* caption = new QLabel(Elements);
    caption->setTextFormat(Qt::PlainText);
    caption->setText(QStringLiteral("SD-ELEMENT ") + TextFromBytes(element.Id));
    auto* table = PairTable(Elements, QStringLiteral("Parameter"), QStringLiteral("Wert"));
    table->setObjectName(QStringLiteral("DetailElement"));
    table->setAccessibleName(TextFromBytes(element.Id));
    std::vector<std::pair<QString, QString>> params;
    for (const auto& [name, value] : element.Params) {
      params.emplace_back(TextFromBytes(name), TextFromBytes(value));
    }
    Fill(table, params);
    elementsLayout_->addWidget(caption);
    elementsLayout_->addWidget(table);
  }
  // With three elements beyond the cap, the line names 3 more.
  if (elements.size() > tables) {
    elementsLayout_->addWidget(new QLabel(
        QStringLiteral("… und %1 weitere SD-ELEMENTs (im Datagramm)").arg(elements.size() - tables),
        Elements));
  }
  // A hidden container takes no room in the column's layout.
  Elements->setVisible(!elements.empty());
}

QString TDetailPane::CopyText() const { return shown_ ? DetailsText(details_) : QString(); }

void TDetailPane::Copy() {
  // Without the test of shown_ a call with no message on display would replace the clipboard's
  // content with an empty text.
  if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard != nullptr && shown_) {
    clipboard->setText(CopyText());
  }
}
