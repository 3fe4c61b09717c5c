/*
 * Shows the counted statistics as labels, a chart and two tables, and renews them by a timer while
 * the page is visible. Showing the page starts the cycle, hiding it stops the timer, and each
 * timeout refreshes and starts the single-shot timer again. A refresh takes one set of figures and
 * hands it to every part, so that all of them display the same moment. The figures are built
 * before the tables because both append to one vertical layout, from top to bottom. Double clicks
 * in the tables leave the page as signals.
 */
#include "StatisticsPage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>

#include "DateTimeText.h"
#include "IdSyslogVocabulary.h"
#include "StreamChart.h"
#include "TextFromBytes.h"
#include "UserRegionalFormats.h"
#include "VisibleCellCopy.h"

namespace {

// The order is that of the captions given to MakeTable in CreateTables; change both together.
enum SenderColumn { kHost, kPeer, kSenderCount, kSenderShare, kLast };
enum SeverityColumn { kSeverity, kSeverityCount, kSeverityShare };
// Set on a host's cell where the host name may be longer than what was counted.
constexpr int kHostCut = Qt::UserRole;

QLocale German() { return QLocale(QLocale::German, QLocale::Germany); }

// Grouped the German way whatever the system's locale: 1234567 becomes "1.234.567".
QString Number(std::uint64_t value) { return German().toString(static_cast<qulonglong>(value)); }

// Before the first message `whole` is 0, which gives "0,0 %" instead of a division by zero. 1 of 3
// gives "33,3 %".
QString Share(std::uint64_t part, std::uint64_t whole) {
  const double percent =
      whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
  return German().toString(percent, 'f', 1) + QStringLiteral(" %");
}

// Makes a read-only table without rows, in which a click selects one whole row. The number of
// captions fixes the number of columns.
QTableWidget* MakeTable(const char* name, const QStringList& captions, QWidget* parent) {
  auto* table = new QTableWidget(0, static_cast<int>(captions.size()), parent);
  table->setObjectName(QString::fromLatin1(name));
  table->setHorizontalHeaderLabels(captions);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

// Sets the text of a cell, making the cell when it is new; numbers align right.
void SetCell(QTableWidget* table, int row, int column, const QString& text, bool number) {
  QTableWidgetItem* item = table->item(row, column);
  if (item == nullptr) {
    // Flags and alignment are set only here, so `number` has no effect on a cell that already
    // exists.
    item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(row, column, item);
  }
  // A cell whose text is unchanged is left alone, so a refresh touches only what differs.
  if (item->text() != text) item->setText(text);
}

// Puts the caption in column 0 and an empty value label in column 1, and returns the value label
// for ShowFigures to fill.
QLabel* AddFigure(QGridLayout* grid, int row, const QString& caption, const char* name,
                  QWidget* parent) {
  grid->addWidget(new QLabel(caption, parent), row, 0);
  auto* value = new QLabel(parent);
  value->setObjectName(QString::fromLatin1(name));
  value->setTextFormat(Qt::PlainText);
  grid->addWidget(value, row, 1);
  return value;
}

}  // namespace

TStatisticsPage::TStatisticsPage(TStreamStatistics& statistics, QWidget* parent)
    : QWidget(parent), statistics_(statistics) {
  setObjectName(QStringLiteral("TS_Stats"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  CreateFigures();
  CreateTables();
  // Single shot, so that RefreshWhenDue can set a shorter first wait without that wait becoming
  // the period.
  refresh_.setSingleShot(true);
  connect(&refresh_, &QTimer::timeout, this, [this] {
    Refresh();
    refresh_.start(RefreshInterval);
  });
}

void TStatisticsPage::CreateFigures() {
  auto* grid = new QGridLayout;
  LB_Total = AddFigure(grid, 0, QStringLiteral("Meldungen gesamt:"), "LB_Total", this);
  LB_Rate = AddFigure(grid, 1, QStringLiteral("Meldungen pro Sekunde:"), "LB_Rate", this);
  LB_Highest = AddFigure(grid, 2, QStringLiteral("Höchste Rate pro Sekunde:"), "LB_Highest", this);
  grid->setColumnStretch(2, 1);
  // The cast holds because the constructor installs a QVBoxLayout before it calls this method;
  // CreateTables relies on the same.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  layout->addLayout(grid);
  layout->addWidget(new QLabel(QStringLiteral("Meldungen pro Sekunde, letzte 10 Minuten:"), this));
  Chart = new TStreamChart(this);
  layout->addWidget(Chart, 1);
}

void TStatisticsPage::CreateTables() {
  TV_Severities = MakeTable(
      "TV_Severities",
      {QStringLiteral("Severity"), QStringLiteral("Anzahl"), QStringLiteral("Anteil")}, this);
  // The row number is the severity code. The rows are therefore fixed, their names are written
  // once below, and ShowSeverities only fills in counts and shares.
  TV_Severities->setRowCount(TStreamFigures::SeverityCount);
  // The severities' names are long: one line each, taking the room the
  // counts and shares leave, so that those stay in sight in a narrow window.
  TV_Severities->setWordWrap(false);
  QHeaderView* columns = TV_Severities->horizontalHeader();
  columns->setStretchLastSection(false);
  columns->setSectionResizeMode(kSeverity, QHeaderView::Stretch);
  columns->setSectionResizeMode(kSeverityCount, QHeaderView::ResizeToContents);
  columns->setSectionResizeMode(kSeverityShare, QHeaderView::ResizeToContents);
  for (int code = slEmergency; code <= slDebug; ++code) {
    SetCell(TV_Severities, code, kSeverity,
            QString::fromLatin1(SeverityText(static_cast<TIdSyslogSeverity>(code))), false);
  }
  TV_Senders =
      MakeTable("TV_Senders",
                {QStringLiteral("Hostname"), QStringLiteral("Peer"), QStringLiteral("Anzahl"),
                 QStringLiteral("Anteil"), QStringLiteral("Letzte Meldung")},
                this);
  CopyCellsVisibly(TV_Senders);
  LB_SenderAccuracy = new QLabel(this);
  LB_SenderAccuracy->setObjectName(QStringLiteral("LB_SenderAccuracy"));
  LB_SenderAccuracy->setTextFormat(Qt::PlainText);
  LB_SenderAccuracy->setWordWrap(true);
  LB_SenderAccuracy->hide();

  auto* senders = new QVBoxLayout;
  senders->addWidget(new QLabel(QStringLiteral("Die 10 häufigsten Absender:"), this));
  senders->addWidget(TV_Senders, 1);
  senders->addWidget(LB_SenderAccuracy);
  auto* severities = new QVBoxLayout;
  severities->addWidget(new QLabel(QStringLiteral("Nach Severity:"), this));
  severities->addWidget(TV_Severities, 1);
  auto* tables = new QHBoxLayout;
  tables->addLayout(severities, 2);
  tables->addLayout(senders, 3);
  // Stretch 2 against the chart's 1: of the height to share out, the tables get about twice as
  // much as the chart.
  static_cast<QVBoxLayout*>(layout())->addLayout(tables, 2);

  // Rows are not sorted, so the row clicked is the severity code itself.
  connect(TV_Severities, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { emit SeverityChosen(row); });
  connect(TV_Senders, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    const QTableWidgetItem* host = TV_Senders->item(row, kHost);
    const QTableWidgetItem* peer = TV_Senders->item(row, kPeer);
    if (host == nullptr || peer == nullptr) return;
    // Host and peer come from the cells and not from newer figures, so the signal names the sender
    // that the user sees in the row.
    emit SenderChosen(host->text(), peer->text(), !host->data(kHostCut).toBool());
  });
}

void TStatisticsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RefreshWhenDue();
}

void TStatisticsPage::hideEvent(QHideEvent* event) {
  // Only the timer stops. sinceRefresh_ runs on, so that RefreshWhenDue can tell at the next
  // showing how old the figures are.
  refresh_.stop();
  QWidget::hideEvent(event);
}

// Shown again within the interval, the page waits for the rest of it.
void TStatisticsPage::RefreshWhenDue() {
  const auto interval = RefreshInterval.count();
  // A page that was never refreshed counts as one full interval old, so its first showing
  // refreshes at once. Shown again 400 ms after a refresh, it waits the remaining 600 ms.
  const qint64 since = sinceRefresh_.isValid() ? sinceRefresh_.elapsed() : interval;
  if (since >= interval) {
    Refresh();
    refresh_.start(RefreshInterval);
  } else {
    refresh_.start(static_cast<int>(interval - since));
  }
}

void TStatisticsPage::Refresh() {
  // The age counts from the start of a refresh. A direct call restarts this clock but leaves a
  // running timer as it is.
  sinceRefresh_.start();
  ++refreshes_;
  const TStreamFigures figures = statistics_.Figures();
  ShowFigures(figures);
  ShowSeverities(figures);
  ShowSenders(figures);
}

void TStatisticsPage::ShowFigures(const TStreamFigures& figures) {
  LB_Total->setText(Number(figures.Total));
  LB_Rate->setText(Number(figures.LastSecond));
  LB_Highest->setText(Number(figures.Highest));
  Chart->SetSeconds(figures.Chart);
}

void TStatisticsPage::ShowSeverities(const TStreamFigures& figures) {
  for (int code = 0; code < TStreamFigures::SeverityCount; ++code) {
    const std::uint64_t count = figures.BySeverity[static_cast<std::size_t>(code)];
    SetCell(TV_Severities, code, kSeverityCount, Number(count), true);
    // Shares are parts of all messages, not of the largest count.
    SetCell(TV_Severities, code, kSeverityShare, Share(count, figures.Total), true);
  }
}

void TStatisticsPage::ShowSenders(const TStreamFigures& figures) {
  const auto& top = figures.TopSenders;
  // Surplus rows go together with their cells; cells of added rows are made by SetCell.
  TV_Senders->setRowCount(static_cast<int>(top.size()));
  for (int row = 0; row < static_cast<int>(top.size()); ++row) {
    const TSenderCount& sender = top[static_cast<std::size_t>(row)];
    SetCell(TV_Senders, row, kHost, TextFromBytes(sender.Host), false);
    // SetCell has just made the item if it was missing, so it is not null here. A name that fills
    // MaxHostBytes cannot be told from one cut there, so it counts as cut too. The mark is renewed
    // at each refresh because the row may now hold another sender.
    TV_Senders->item(row, kHost)
        ->setData(kHostCut, sender.Host.size() >= TSenderCounter::MaxHostBytes);
    SetCell(TV_Senders, row, kPeer, TextFromBytes(sender.Peer), false);
    SetCell(TV_Senders, row, kSenderCount, Number(sender.Count), true);
    SetCell(TV_Senders, row, kSenderShare, Share(sender.Count, figures.Total), true);
    SetCell(TV_Senders, row, kLast, TextFromBytes(DateTimeText(sender.Last)), false);
  }
  // An error of 0 hides the note and leaves its old text, which is written anew before it can be
  // seen again with a later error.
  LB_SenderAccuracy->setVisible(figures.SenderError > 0);
  if (figures.SenderError > 0) {
    LB_SenderAccuracy->setText(
        QStringLiteral("Mehr als %1 Absender: jede Anzahl kann um bis zu %2 zu hoch sein.")
            .arg(Number(TSenderCounter::DefaultCapacity), Number(figures.SenderError)));
  }
}
