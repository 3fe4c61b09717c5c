#include "DetailPane.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "HexView.h"
#include "TextFromBytes.h"

namespace {

QPlainTextEdit* ReadOnlyText(QWidget* parent, const char* name) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  return edit;
}

// A read-only table of two columns that shows all its rows.
QTableWidget* PairTable(QWidget* parent, const QString& first, const QString& second) {
  auto* table = new QTableWidget(0, 2, parent);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->verticalHeader()->hide();
  table->setHorizontalHeaderLabels({first, second});
  table->horizontalHeader()->setStretchLastSection(true);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  return table;
}

void Fill(QTableWidget* table, const std::vector<std::pair<QString, QString>>& pairs) {
  table->setRowCount(static_cast<int>(pairs.size()));
  for (int i = 0; i < table->rowCount(); ++i) {
    const auto& [name, value] = pairs[static_cast<std::size_t>(i)];
    table->setItem(i, 0, new QTableWidgetItem(name));
    table->setItem(i, 1, new QTableWidgetItem(value));
  }
  table->resizeColumnToContents(0);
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
  HexText = ReadOnlyText(this, "DetailHex");
  HexText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  HexText->setLineWrapMode(QPlainTextEdit::NoWrap);
  CopyButton = new QPushButton(QStringLiteral("Kopieren"), this);
  CopyButton->setObjectName(QStringLiteral("DetailCopy"));
  connect(CopyButton, &QPushButton::clicked, this, &TDetailPane::Copy);

  auto* left = new QVBoxLayout;
  left->addWidget(Fields, 3);
  left->addWidget(Elements);
  left->addWidget(new QLabel(QStringLiteral("Meldung:"), this));
  left->addWidget(MessageText, 2);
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
  layout->addLayout(left, 1);
  layout->addLayout(right, 1);
  ShowNothing();
}

void TDetailPane::Show(TMessageDetails details) {
  details_ = std::move(details);
  shown_ = true;
  Fill(Fields, details_.Fields);
  ShowElements();
  MessageText->setPlainText(details_.Message);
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
  ShowElements();
  MessageText->clear();
  DatagramLabel->setText(QStringLiteral("Keine Meldung gewählt."));
  DatagramText->clear();
  HexText->clear();
  CopyButton->setEnabled(false);
}

void TDetailPane::ShowElements() {
  while (QLayoutItem* item = elementsLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const auto& elements = details_.Elements;
  const std::size_t tables = std::min<std::size_t>(elements.size(), MaxElementTables);
  for (std::size_t i = 0; i < tables; ++i) {
    const TSdElement& element = elements[i];
    auto* caption = new QLabel(QStringLiteral("SD-ELEMENT ") + TextFromBytes(element.Id), Elements);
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
  if (elements.size() > tables) {
    elementsLayout_->addWidget(new QLabel(
        QStringLiteral("… und %1 weitere SD-ELEMENTs (im Datagramm)").arg(elements.size() - tables),
        Elements));
  }
  Elements->setVisible(!elements.empty());
}

QString TDetailPane::CopyText() const { return shown_ ? DetailsText(details_) : QString(); }

void TDetailPane::Copy() {
  if (QClipboard* clipboard = QGuiApplication::clipboard(); clipboard != nullptr && shown_) {
    clipboard->setText(CopyText());
  }
}
