// A chaos run of the real main window: two threads flood it with good and bad
// datagrams and two more connect over TCP, send whole and half frames and
// disconnect at random, while a seeded random sequence works every command
// (column filters among them), and the window's promises are checked after
// each step. At every quiet point
// each datagram sent must be counted by the list or as a loss by cause in
// panel 1's tooltip, each TCP frame by the list or as a loss in the
// receiver's TCP counts, and numbered marker rows, over UDP and over TCP,
// must arrive whole and in order. The
// losses by cause must agree with what the system and the senders counted on
// their own, and the page "Statistik" must count what the list counted since
// the last clearing. Replay
// a failure with CHAOS_SEED=<seed printed> (timing differs, the sequence of
// commands does not).

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ChaosModals.h"
#include "ChaosSenders.h"
#include "ConditionChips.h"
#include "CsvCellRule.h"
#include "DetailPane.h"
#include "DoubleClickCell.h"
#include "FilterBar.h"
#include "HeldPort.h"
#include "IdSysLogServer.h"
#include "KernelUdpDrops.h"
#include "MessageList.h"
#include "Rfc4180Reader.h"
#include "RowDatagram.h"
#include "RowFilter.h"
#include "StatisticsPage.h"
#include "StatusBar.h"
#include "StreamCounts.h"
#include "StreamStatistics.h"
#include "SyslogFilterModel.h"
#include "SyslogListModel.h"
#include "SyslogListView.h"
#include "TSpinEdit.h"
#include "TcpChaosSenders.h"
#include "TcpFrames.h"
#include "TcpPieces.h"
#include "TextFromBytes.h"
#include "ToolTipAt.h"
#include "UdpTestPort.h"
#include "WaitFor.h"
#include "WindowTest.h"

// A condition as `column 2 = "web1"`, for the failure messages.
void PrintTo(const TColumnCondition& condition, std::ostream* out) {
  *out << "column " << condition.Column << (condition.Keep ? " = " : " != ")
       << testing::PrintToString(condition.Value.toStdString());
}

namespace {

constexpr int kColumns = 7;
constexpr int kPeerColumn = 1;
constexpr int kHostColumn = 2;
// The page "Statistik" counts a host name by its first 255 bytes.
constexpr std::size_t kCountedHostBytes = 255;
// Keeps the list within memory while a limit of -1 (no limit) is in force.
constexpr std::size_t kRowCeiling = 20000;

std::uint64_t SeedFromEnvironment() {
  if (const char* text = std::getenv("CHAOS_SEED")) return std::strtoull(text, nullptr, 10);
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

int SecondsFromEnvironment() {
  if (const char* text = std::getenv("CHAOS_SECONDS")) return std::atoi(text);
  return SYSLOG_CHAOS_DEFAULT_SECONDS;
}

enum class Step {
  Flow,
  Toggle,
  ApplyPort,
  ApplyLimit,
  Clear,
  SaveCsv,
  SaveText,
  SaveFull,
  About,
  ColumnFilters,
  Details,
  Statistics
};

const char* StepName(Step step) {
  static const char* const names[] = {
      "flow",  "toggle Aktiv",   "apply port", "apply limit",
      "clear", "save csv",       "save text",  "save to a full device",
      "about", "column filters", "details",    "statistics"};
  return names[static_cast<int>(step)];
}

// What panel 1's tooltip says the receiver lost, by cause, over the bindings it holds.
struct BindingLosses {
  std::uint64_t systemDropped = 0;
  std::uint64_t tooLong = 0;
  std::uint64_t handlingFailed = 0;
  std::uint64_t receiveFailed = 0;  // calls, not datagrams
  std::uint64_t discardedOnStop = 0;

  std::uint64_t Datagrams() const {
    return systemDropped + tooLong + handlingFailed + discardedOnStop;
  }
  BindingLosses& operator+=(const BindingLosses& other) {
    systemDropped += other.systemDropped;
    tooLong += other.tooLong;
    handlingFailed += other.handlingFailed;
    receiveFailed += other.receiveFailed;
    discardedOnStop += other.discardedOnStop;
    return *this;
  }
};

std::ostream& operator<<(std::ostream& out, const BindingLosses& losses) {
  return out << "system_dropped=" << losses.systemDropped << " too_long=" << losses.tooLong
             << " handling_failed=" << losses.handlingFailed
             << " receive_failed=" << losses.receiveFailed
             << " discarded_on_stop=" << losses.discardedOnStop;
}

// The number at the end of the tooltip line that starts with `caption`, in
// German digit grouping; -1 when there is no such line.
long long ToolTipNumber(const QStringList& lines, const QString& caption) {
  for (const QString& line : lines) {
    if (!line.startsWith(caption)) continue;
    QString digits = line.section(QStringLiteral(": "), -1);
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const long long value = digits.toLongLong(&ok);
    return ok ? value : -1;
  }
  return -1;
}

// How the held rows come to be tested before the rows shown are compared:
// in the filter's own steps on the event loop, waited for, or the rest of
// them at once, as before saving.
enum class Refilter { Stepped, AllAtOnce };

std::string MarkerHost() { return "chaosmark"; }
std::string MarkerText(int number) { return "marker: " + std::to_string(number); }
std::string MarkerDatagram(int number) {
  return "<165>Oct 11 22:14:15 " + MarkerHost() + " " + MarkerText(number);
}

class ChaosTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), dir.filePath(QStringLiteral("full.csv"))));
    Open();
    countedAtStart = window->Messages->MsgCount();
    const TSyslogListModel* model = window->Messages->Model();
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, [this, model] {
      if (clearing) cleared += model->RowCount();
    });
  }
  // The model's handler refers to this fixture: the window goes first.
  void TearDown() override {
    senders.reset();
    tcpSenders.reset();
    window.reset();
  }

  Step Pick() {
    const auto& list = *window->Messages;
    if (list.MaxMsg() > kRowCeiling && list.Model()->RowCount() > kRowCeiling / 2) {
      return Step::ApplyLimit;
    }
    static const Step weighted[] = {
        Step::Flow,          Step::Flow,      Step::Flow,       Step::Toggle,   Step::Toggle,
        Step::ApplyPort,     Step::ApplyPort, Step::ApplyLimit, Step::Clear,    Step::Clear,
        Step::SaveCsv,       Step::SaveCsv,   Step::SaveText,   Step::SaveFull, Step::About,
        Step::ColumnFilters, Step::Details,   Step::Statistics};
    return weighted[Below(std::size(weighted))];
  }

  // Half of the time under a condition from a cell's menu: makes a random
  // shown row the current one and opens or closes the detail pane, copying
  // what it shows while it is open. Open, it must show the current row, also
  // after a while of rows arriving and leaving.
  void ToggleDetails() {
    bool filtered = false;
    if (Below(2) == 0) {
      // One draw after the other: the order of a call's arguments is the compiler's.
      const auto column = static_cast<int>(Below(static_cast<std::size_t>(kColumns)));
      const bool keep = Below(2) == 0;
      filtered = ChooseInCellMenu(column, keep, Below(2) == 0).has_value();
    }
    QAbstractItemView& view = *window->LV_Syslog;
    const int rows = view.model()->rowCount();
    if (rows > 0) {
      view.setCurrentIndex(
          view.model()->index(static_cast<int>(Below(static_cast<std::size_t>(rows))), 0));
    }
    window->Action_Details->trigger();
    ExpectPaneShowsTheCurrentRow();
    if (window->DetailPane->isVisible()) window->DetailPane->Copy();
    QTest::qWait(static_cast<int>(10 + Below(40)));
    ExpectPaneShowsTheCurrentRow();
    if (filtered) RemoveConditions();
  }

  // Under the filter in force: Enter on a random shown row opens the detail
  // pane, which must show that row, also after a while; a pane that was
  // closed is closed again.
  void ShowDetailsOfAShownRow() {
    TSyslogListView& view = *window->LV_Syslog;
    const int shown = view.model()->rowCount();
    if (shown == 0) return;
    const bool paneWasOpen = window->Action_Details->isChecked();
    view.setCurrentIndex(
        view.model()->index(static_cast<int>(Below(static_cast<std::size_t>(shown))), 0));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(window->DetailPane->isVisible());
    ExpectPaneShowsTheCurrentRow();
    QTest::qWait(static_cast<int>(10 + Below(40)));
    ExpectPaneShowsTheCurrentRow();
    if (!paneWasOpen) window->Action_Details->trigger();
  }

  // An open detail pane shows the list row that the view's current index
  // maps to, under whatever filter is on: the host name, peer and datagram
  // of that row, which the view shows there; without a current row, nothing.
  void ExpectPaneShowsTheCurrentRow() {
    const TDetailPane& pane = *window->DetailPane;
    if (!pane.isVisible()) return;
    const QModelIndex current = window->LV_Syslog->currentIndex();
    if (!current.isValid()) {
      EXPECT_EQ(pane.Fields->rowCount(), 0) << "details without a current row";
      return;
    }
    const TSyslogFilterModel& shown = *window->ShownMessages;
    const std::size_t listRow = shown.ListRow(static_cast<std::size_t>(current.row()));
    const TSyslogListModel& rows = *window->Messages->Model();
    SCOPED_TRACE(testing::Message() << "shown row " << current.row() << " of " << shown.ShownCount()
                                    << ", list row " << listRow << " of " << rows.RowCount());
    const auto text = [&](int column) {
      return TextFromBytes(rows.Text(listRow, column)).toStdString();
    };
    for (int column = 0; column < kColumns; ++column) {
      ASSERT_EQ(current.siblingAtColumn(column).data().toString().toStdString(), text(column))
          << "the view shows another row in column " << column;
    }
    EXPECT_EQ(PaneField("Hostname"), text(kHostColumn));
    EXPECT_EQ(PaneField("Peer"), text(kPeerColumn));
    EXPECT_EQ(BytesOfHexView(pane.HexText->toPlainText()), DatagramOf(rows.Stored().Row(listRow)));
    ++paneChecks;
    if (shown.Filtering()) ++paneChecksFiltered;
  }

  // The value of the detail pane's field `caption`; "(none)" without one.
  std::string PaneField(const char* caption) const {
    const QTableWidget& fields = *window->DetailPane->Fields;
    for (int row = 0; row < fields.rowCount(); ++row) {
      if (fields.item(row, 0)->text() == QString::fromUtf8(caption)) {
        return fields.item(row, 1)->text().toStdString();
      }
    }
    return "(none)";
  }

  // The bytes that a hex view shows: on each line, the two-digit numbers
  // between the offset and the characters.
  static std::string BytesOfHexView(const QString& view) {
    std::string bytes;
    for (const QString& line : view.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QString numbers = line.mid(8).section(QStringLiteral(" |"), 0, 0);
      for (const QString& number : numbers.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bytes.push_back(static_cast<char>(number.toInt(nullptr, 16)));
      }
    }
    return bytes;
  }

  std::size_t Below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
  }

  // Flow, About, Clear and the view steps run while datagrams stream in; every other step
  // between two quiet points. Returns how long the step took.
  std::chrono::steady_clock::duration Run(Step step) {
    const auto start = std::chrono::steady_clock::now();
    const bool quiet = step != Step::Flow && step != Step::About && step != Step::Clear &&
                       step != Step::ColumnFilters && step != Step::Details &&
                       step != Step::Statistics;
    if (quiet) {
      Pause();
      QuietPoint();
    }
    switch (step) {
      case Step::Flow:
        QTest::qWait(static_cast<int>(10 + Below(90)));
        break;
      case Step::Toggle:
        window->Action_Active->trigger();
        break;
      case Step::ApplyPort:
        Apply(PickPort(), window->SE_MaxMsg->Value());
        break;
      case Step::ApplyLimit:
        Apply(window->SE_Port->Value(), PickLimit());
        break;
      case Step::Clear:
        Clear(Below(2) == 0);
        break;
      case Step::SaveCsv:
        SaveCsvAndReadBack();
        break;
      case Step::SaveText:
        Save(QStringLiteral("chaos-text"), 2);
        break;
      case Step::SaveFull:
        SaveToFullDevice();
        break;
      case Step::About:
        window->MNU_Info->trigger();
        break;
      case Step::ColumnFilters:
        ColumnFilters();
        break;
      case Step::Details:
        ToggleDetails();
        break;
      case Step::Statistics:
        ShowStatistics();
        break;
    }
    if (quiet) QuietPoint();
    Resume();
    return std::chrono::steady_clock::now() - start;
  }

  // While datagrams stream in: one or two conditions on the values of shown
  // cells, chosen in their context menu, opened by the mouse or the keyboard.
  // Once the filter has tested the held rows in its own steps, and again
  // after a while and a test of the rest at once, the rows shown must be
  // exactly those that meet them. Then each is removed by its button and the
  // bar closed, which shows every row again.
  void ColumnFilters() {
    for (std::size_t i = 0, count = 1 + Below(2); i < count; ++i) {
      const int column = static_cast<int>(Below(static_cast<std::size_t>(kColumns)));
      const bool keep = Below(2) == 0;
      const bool byKeyboard = Below(2) == 0;
      const std::optional<TColumnCondition> asked = ChooseInCellMenu(column, keep, byKeyboard);
      if (!asked) break;
      const std::vector<TColumnCondition>& conditions = window->FilterBar->Conditions();
      EXPECT_NE(std::find(conditions.begin(), conditions.end(), *asked), conditions.end())
          << testing::PrintToString(*asked) << " not among " << testing::PrintToString(conditions);
      ++menuChoices;
    }
    ExpectShownRowsMeetTheConditions(Refilter::Stepped);
    ShowDetailsOfAShownRow();
    QTest::qWait(static_cast<int>(10 + Below(90)));
    ExpectShownRowsMeetTheConditions(Refilter::AllAtOnce);
    RemoveConditions();
    ExpectPaneShowsTheCurrentRow();
  }

  // Opens the context menu of a shown cell of `column` in sight (by the
  // keyboard: of the current cell, made so first) and chooses "Nur Meldungen
  // mit diesem Wert" or "Meldungen mit diesem Wert ausblenden". Returns the
  // condition asked for, on the cell's text as the menu opened; none when
  // no row is in sight or the menu did not offer the choice.
  std::optional<TColumnCondition> ChooseInCellMenu(int column, bool keep, bool byKeyboard) {
    TSyslogListView& view = *window->LV_Syslog;
    const int shown = view.model()->rowCount();
    if (shown == 0) return std::nullopt;
    const int first = std::max(view.rowAt(0), 0);
    const int last = view.rowAt(view.viewport()->height() - 1);
    const int end = last < 0 ? shown : last + 1;
    const int row = first + static_cast<int>(Below(static_cast<std::size_t>(end - first)));
    const QModelIndex cell = view.model()->index(row, column);
    const QString choice = keep ? QStringLiteral("Nur Meldungen mit diesem Wert")
                                : QStringLiteral("Meldungen mit diesem Wert ausblenden");
    bool chosen = false;
    // Fires in the menu's own loop; gone with this call if no menu opened.
    QTimer chooser;
    chooser.setSingleShot(true);
    QObject::connect(&chooser, &QTimer::timeout, [&chosen, &choice] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (menu == nullptr) return;
      for (QAction* action : menu->actions()) {
        if (action->text() != choice) continue;
        action->trigger();
        chosen = true;
      }
      menu->close();
    });
    chooser.start(0);
    if (byKeyboard) view.setCurrentIndex(cell);
    const QString value = cell.data().toString();
    // The offscreen platform makes no context menu event of a right click or
    // of the menu key: sent as the platform would.
    const QPoint at = view.visualRect(cell).center();
    if (byKeyboard) {
      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), view.mapToGlobal(QPoint()));
      QApplication::sendEvent(&view, &event);
    } else {
      QTest::mouseClick(view.viewport(), Qt::RightButton, {}, at);
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
      QApplication::sendEvent(view.viewport(), &event);
    }
    if (!chosen) {
      ADD_FAILURE() << "no \"" << choice.toStdString() << "\" in the menu of row " << row
                    << ", column " << column;
      return std::nullopt;
    }
    return TColumnCondition{column, value, keep};
  }

  void RemoveConditions() {
    TFilterBar& bar = *window->FilterBar;
    for (std::size_t left = bar.Conditions().size(); left > 0; --left) {
      EXPECT_TRUE(RemoveConditionChip(bar));
    }
    EXPECT_TRUE(bar.Conditions().empty());
    if (bar.isVisible()) bar.CloseButton->click();
    EXPECT_EQ(window->ShownMessages->ShownCount(), window->Messages->Model()->RowCount());
  }

  // While datagrams stream in: the page "Statistik" is shown for a while and
  // its severity counts must add up to its total; sometimes a double click on
  // a sender then shows the list with conditions on its peer and host name
  // (its peer alone where the page counted only the start of the host name)
  // and exactly the rows they pick, before the conditions are removed again.
  void ShowStatistics() {
    TStatisticsPage& page = *window->TS_Stats;
    window->PageControl->setCurrentWidget(&page);
    QTest::qWait(static_cast<int>(10 + Below(1500)));
    page.Refresh();
    EXPECT_EQ(SumOfColumn(*page.TV_Severities, 1), GermanNumber(page.LB_Total->text()));
    QTableWidget& top = *page.TV_Senders;
    if (top.rowCount() == 0 || Below(2) == 0) {
      window->PageControl->setCurrentWidget(window->TS_Syslog);
      return;
    }
    const int row = static_cast<int>(Below(static_cast<std::size_t>(top.rowCount())));
    const QString host = top.item(row, 0)->text();
    const QString peer = top.item(row, 1)->text();
    const std::optional<bool> cut = HostNameCut(host, peer);
    if (!cut) {  // no longer among the ten
      window->PageControl->setCurrentWidget(window->TS_Syslog);
      return;
    }
    EXPECT_TRUE(window->FilterBar->Conditions().empty());
    ASSERT_TRUE(DoubleClickCell(top, row, 0));
    EXPECT_EQ(window->PageControl->currentWidget(), window->TS_Syslog);
    std::vector<TColumnCondition> expected = {{kPeerColumn, peer, true}};
    if (!*cut) expected.push_back({kHostColumn, host, true});
    EXPECT_EQ(Sorted(window->FilterBar->Conditions()), Sorted(expected))
        << "host \"" << host.toStdString() << "\", peer \"" << peer.toStdString() << "\"";
    QTest::qWait(static_cast<int>(10 + Below(90)));
    const TSyslogListModel& rows = *window->Messages->Model();
    ExpectShownRowsAre(
        [&](std::size_t listRow) {
          return TextFromBytes(rows.Text(listRow, kPeerColumn)) == peer &&
                 (*cut || TextFromBytes(rows.Text(listRow, kHostColumn)) == host);
        },
        Refilter::Stepped);
    ++sendersChosen;
    ShowDetailsOfAShownRow();
    RemoveConditions();
  }

  // Whether the page counted only the start of the host name of the sender
  // `host` at `peer`, as its figures hold it now; none when it is no longer
  // among the heaviest senders.
  std::optional<bool> HostNameCut(const QString& host, const QString& peer) const {
    for (const TSenderCount& sender : window->Statistics->Figures().TopSenders) {
      if (TextFromBytes(sender.Host) == host && TextFromBytes(sender.Peer) == peer) {
        return sender.Host.size() >= kCountedHostBytes;
      }
    }
    return std::nullopt;
  }

  static std::vector<TColumnCondition> Sorted(std::vector<TColumnCondition> conditions) {
    std::sort(conditions.begin(), conditions.end(), [](const auto& a, const auto& b) {
      return std::tie(a.Column, a.Value, a.Keep) < std::tie(b.Column, b.Value, b.Keep);
    });
    return conditions;
  }

  static std::uint64_t GermanNumber(QString text) { return text.remove(QChar(u'.')).toULongLong(); }

  static std::uint64_t SumOfColumn(const QTableWidget& table, int column) {
    std::uint64_t sum = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
      sum += GermanNumber(table.item(row, column)->text());
    }
    return sum;
  }

  // The rows shown must be exactly those of the list that meet the filter
  // bar's conditions.
  void ExpectShownRowsMeetTheConditions(Refilter refilter) {
    const std::vector<TColumnCondition>& conditions = window->FilterBar->Conditions();
    const TSyslogListModel& rows = *window->Messages->Model();
    ExpectShownRowsAre(
        [&](std::size_t row) {
          for (int column = 0; column < kColumns; ++column) {
            const QString text = TextFromBytes(rows.Text(row, column));
            bool keepAsked = false;
            bool kept = false;
            for (const TColumnCondition& condition : conditions) {
              if (condition.Column != column) continue;
              if (!condition.Keep && condition.Value == text) return false;
              keepAsked = keepAsked || condition.Keep;
              kept = kept || (condition.Keep && condition.Value == text);
            }
            if (keepAsked && !kept) return false;
          }
          return true;
        },
        refilter);
  }

  // Once every held row is tested: the list rows shown, in order, must be
  // exactly those that `picked` picks.
  template <typename Picked>
  void ExpectShownRowsAre(Picked picked, Refilter refilter) {
    TSyslogFilterModel& shown = *window->ShownMessages;
    if (refilter == Refilter::AllAtOnce) {
      shown.TestAllNow();
    } else {
      ASSERT_TRUE(WaitFor([&shown] { return !shown.Testing(); }, 20000))
          << "the filter's steps never tested every held row";
    }
    const TSyslogListModel& rows = *window->Messages->Model();
    std::vector<std::size_t> expected;
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
      if (picked(row)) expected.push_back(row);
    }
    std::vector<std::size_t> actual;
    for (std::size_t row = 0; row < shown.ShownCount(); ++row) actual.push_back(shown.ListRow(row));
    EXPECT_EQ(actual, expected) << actual.size() << " list rows shown, " << expected.size()
                                << " expected of " << rows.RowCount() << "; conditions: "
                                << testing::PrintToString(window->FilterBar->Conditions());
  }

  int PickPort() {
    switch (Below(5)) {
      case 0:
        return FreeUdpPort();
      case 1:
        return busy.Port();
      case 2:
        return 0;
      case 3:
        return FreeUdpPort() + 65536;  // the binding takes the low 16 bits
      default:
        return FreeUdpPort() - 65536;
    }
  }

  int PickLimit() {
    const auto& list = *window->Messages;
    if (list.MaxMsg() > kRowCeiling && list.Model()->RowCount() > kRowCeiling / 2) return 1000;
    static const int limits[] = {0, 1, 1000, -1};
    return limits[Below(std::size(limits))];
  }

  // Senders paused. Applying makes new bindings, which count their losses from 0.
  void Apply(int portValue, int limit) {
    window->SE_Port->SetValue(portValue);
    window->SE_MaxMsg->SetValue(limit);
    window->SE_PortChange();
    if (!window->B_Apply->isEnabled()) return;
    retiredLosses += CurrentLosses();
    rowsBefore.reset();
    window->B_Apply->click();
  }

  // While datagrams stream in. Half of the "&Ja" come once the senders are
  // paused and everything sent is counted, so that the page "Statistik"
  // starts over from a known count; the other half leave rows in the
  // hand-off, counted by the page before the clearing and shown after it.
  void Clear(bool yes) {
    const std::size_t before = window->Messages->Model()->RowCount();
    const bool settled = yes && Below(2) == 0;
    std::function<void()> settle;
    if (settled) {
      settle = [this] {
        Pause();
        ExpectEverythingAccountedFor();
      };
    }
    modals.PlanClear(yes, std::move(settle));
    clearing = true;
    window->Action_Clear->trigger();
    clearing = false;
    rowsBefore.reset();
    const std::size_t after = window->Messages->Model()->RowCount();
    if (yes) {
      EXPECT_EQ(after, 0u);
      countedAtClear = Counted();
      statisticsFrom.reset();
      if (settled) statisticsFrom = countedAtClear;
    } else {
      EXPECT_GE(after, before);
    }
  }

  QStringList Save(const QString& name, int fileType) {
    modals.TakeSeen();
    modals.PlanSave(dir.filePath(name), fileType);
    window->Action_Save->trigger();
    return modals.TakeSeen();
  }

  void SaveToFullDevice() {
    const QStringList seen = Save(QStringLiteral("full.csv"), 1);
    EXPECT_TRUE(seen.filter(QStringLiteral("Fehler beim Schreiben der Datei")).size() == 1)
        << seen.join(QStringLiteral(" | ")).toStdString();
  }

  // Senders paused and everything sent accounted for: the file must hold
  // exactly the list's rows.
  void SaveCsvAndReadBack() {
    const std::vector<CsvRecord> rows = Snapshot();
    const QString name = QStringLiteral("chaos-%1.csv").arg(steps);
    const QStringList seen = Save(name, 1);
    ASSERT_TRUE(seen.contains(QStringLiteral("Information: Datei erfolgreich gespeichert!")))
        << seen.join(QStringLiteral(" | ")).toStdString();
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.remove();
    const auto records =
        ReadRfc4180(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    ASSERT_TRUE(records.has_value()) << "not RFC 4180";
    ASSERT_FALSE(records->empty());
    for (const CsvRecord& record : *records) ASSERT_EQ(record.size(), std::size_t{kColumns});
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), records->begin() + 1, records->end()))
        << "rows " << rows.size() << ", lines " << records->size() - 1;
    ++savesCompared;
  }

  // The rows as the CSV file must hold them.
  std::vector<CsvRecord> Snapshot() const {
    const auto& model = *window->Messages->Model();
    std::vector<CsvRecord> rows(model.RowCount(), CsvRecord(kColumns));
    for (std::size_t row = 0; row < rows.size(); ++row) {
      for (int column = 0; column < kColumns; ++column) {
        rows[row][static_cast<std::size_t>(column)] = CsvCellOf(model.Text(row, column));
      }
    }
    return rows;
  }

  void Pause() {
    senders->Pause();
    tcpSenders->Pause([] { QTest::qWait(1); });
  }

  void Resume() {
    const TIdSyslogServer& server = *window->IdSyslogServer;
    if (!server.Active()) return;
    senders->SetTarget(BoundPort());
    // Where TCP is not ours on this port, it may be someone else's.
    if (server.TcpFailure().empty()) tcpSenders->SetTarget(BoundPort());
  }

  // Senders paused: every datagram sent is accounted for, as a counted
  // message or as a loss, marker rows arrive in order and the panels and rows
  // agree with the count.
  void QuietPoint() {
    ExpectEverythingAccountedFor();
    SendMarkersAndCheckThem();
    ExpectStatisticsTotal();
    ExpectLossesAsCountedElsewhere();
    ExpectPanelTexts();
    ExpectRowsWithinTheLimit();
  }

  // Senders paused. Served events only, no drain by hand: a wake-up that
  // never reaches the list fails here.
  void ExpectEverythingAccountedFor() {
    const bool closed = WaitFor([this] { return Counted() + Lost() == Sent(); }, 20000);
    const BindingLosses now = CurrentLosses();
    EXPECT_TRUE(closed) << "sent " << Sent() << ", counted " << Counted() << ", lost " << Lost()
                        << " (retired bindings: " << retiredLosses << "; bindings now: " << now
                        << "; " << TcpAccount() << ")";
  }

  // Messages that the list counted since the window opened (modulo 2^32, like MsgCount).
  std::uint64_t Counted() const {
    return static_cast<std::uint32_t>(window->Messages->MsgCount() - countedAtStart);
  }
  // TCP frames and bad octet counts count with the datagrams.
  std::uint64_t Sent() const {
    return senders->Sent() + markersSent + tcpSenders->Frames() + tcpSenders->BadCounts();
  }
  std::uint64_t Lost() const {
    BindingLosses all = retiredLosses;
    all += CurrentLosses();
    const TStreamCounts& tcp = window->IdSyslogServer->TcpCounts();
    return all.Datagrams() + tcp.Lost() + tcp.FramingErrors();
  }

  std::string TcpAccount() const {
    const TStreamCounts& tcp = window->IdSyslogServer->TcpCounts();
    std::ostringstream text;
    text << "tcp_connections=" << tcpSenders->Connections()
         << " tcp_frames=" << tcpSenders->Frames() << " tcp_bad_counts=" << tcpSenders->BadCounts()
         << " tcp_broken=" << tcpSenders->Broken() << " tcp_open=" << tcp.OpenConnections()
         << " tcp_refused=" << tcp.RefusedConnections()
         << " tcp_framing_errors=" << tcp.FramingErrors()
         << " tcp_shortened=" << tcp.ShortenedFrames()
         << " tcp_handling_failed=" << tcp.HandlingFailed()
         << " tcp_discarded_on_stop=" << tcp.DiscardedOnStop()
         << " tcp_buffered_at_stop=" << tcp.BufferedAtStop();
    return text.str();
  }

  // Panel 1's tooltip, brought up to date as when the mouse rests on it.
  QStringList ToolTipLines() const {
    return ToolTipAt(window->SBar->Panel(1)).split(QLatin1Char('\n'));
  }

  BindingLosses CurrentLosses() const {
    const QStringList lines = ToolTipLines();
    const auto number = [&lines](const char* caption) {
      const long long value = ToolTipNumber(lines, QString::fromUtf8(caption));
      EXPECT_GE(value, 0) << "no line \"" << caption << "\" in "
                          << lines.join(QLatin1Char('|')).toStdString();
      return static_cast<std::uint64_t>(std::max(value, 0LL));
    };
    BindingLosses losses;
    losses.systemDropped = number("Vom System verworfen");
    losses.tooLong = number("Zu lang");
    losses.handlingFailed = number("Verarbeitung fehlgeschlagen");
    losses.receiveFailed = number("Fehlgeschlagene Empfangsaufrufe");
    // Named only once a switch-off cut a batch short.
    losses.discardedOnStop = static_cast<std::uint64_t>(
        std::max(ToolTipNumber(lines, QStringLiteral("Beim Ausschalten verworfen")), 0LL));
    EXPECT_EQ(number("Verlorene Datagramme"), losses.Datagrams());
    // The row ceiling keeps the list far below the memory bound.
    EXPECT_EQ(number("Wegen Speichergrenze entfernt"), 0u);
    return losses;
  }

  // Senders paused and everything accounted for. A socket closes only in a
  // step between two quiet points, so the system's counter of every socket
  // is read at its last value.
  void ExpectLossesAsCountedElsewhere() {
    if (window->IdSyslogServer->Active()) {
      for (const auto& [inode, drops] : KernelUdpDrops(BoundPort())) systemDrops[inode] = drops;
    }
    std::uint64_t systemDropped = 0;
    for (const auto& socket : systemDrops) systemDropped += socket.second;
    BindingLosses all = retiredLosses;
    all += CurrentLosses();
    EXPECT_EQ(all.handlingFailed, 0u);
    // Each bad count closed its connection, and nothing else did.
    const TStreamCounts& tcp = window->IdSyslogServer->TcpCounts();
    EXPECT_EQ(tcp.FramingErrors(), tcpSenders->BadCounts()) << TcpAccount();
    EXPECT_EQ(tcp.HandlingFailed(), 0u) << TcpAccount();
    EXPECT_EQ(tcp.RefusedConnections(), 0u) << TcpAccount();
    EXPECT_EQ(tcpSenders->Broken(), 0u) << TcpAccount();
    // The tooltip shows the same TCP counts.
    const QStringList lines = ToolTipLines();
    EXPECT_EQ(ToolTipNumber(lines, QStringLiteral("TCP-Rahmenfehler")),
              static_cast<long long>(tcp.FramingErrors()));
    EXPECT_EQ(ToolTipNumber(lines, QStringLiteral("Gekürzte TCP-Meldungen")),
              static_cast<long long>(tcp.ShortenedFrames()));
    // Named only once something was lost.
    EXPECT_EQ(std::max(ToolTipNumber(lines, QStringLiteral("Verlorene TCP-Meldungen")), 0LL),
              static_cast<long long>(tcp.Lost()));
    EXPECT_EQ(all.systemDropped, systemDropped) << "the system's drop counters";
    ASSERT_EQ(window->IdSyslogServer->BufferSize(),
              static_cast<int>(ChaosSenders::kListenerBufferBytes));
    // A long datagram that the system dropped, or that switching off
    // discarded, never reached the length check; without those, exact.
    const std::uint64_t sentTooLong = senders->SentTooLong();
    EXPECT_LE(all.tooLong, sentTooLong) << all;
    EXPECT_GE(all.tooLong + all.systemDropped + all.discardedOnStop, sentTooLong) << all;
  }

  // A few numbered markers over UDP, then a few over TCP, each in one of the
  // framings and all on one connection cut into pieces at random, must
  // arrive whole, in order, as the newest rows (as many as the limit keeps):
  // a frame split in two or two frames merged into one show here, even where
  // the counts balance.
  void SendMarkersAndCheckThem() {
    const TIdSyslogServer& server = *window->IdSyslogServer;
    if (!server.Active()) return;
    constexpr int kMarkers = 3;
    for (int i = 0; i < kMarkers; ++i) SendUdp(BoundPort(), MarkerDatagram(nextMarker + i));
    ExpectMarkerRows(kMarkers, "UDP");
    if (!server.ReceiveTcp() || !server.TcpFailure().empty()) return;
    constexpr int kTcpMarkers = 4;
    constexpr Framing kFramings[] = {Framing::OctetCounted, Framing::LF, Framing::CRLF,
                                     Framing::NUL};
    std::string stream;
    for (int i = 0; i < kTcpMarkers; ++i) {
      stream += Framed(MarkerDatagram(nextMarker + i), kFramings[markerRandom() % 4]);
    }
    std::vector<std::size_t> cuts;
    for (std::size_t i = markerRandom() % 4; i > 0; --i)
      cuts.push_back(markerRandom() % stream.size());
    std::sort(cuts.begin(), cuts.end());
    ASSERT_TRUE(SendTcpInPieces(BoundPort(), stream, cuts))
        << "TCP markers not sent to port " << BoundPort();
    ExpectMarkerRows(kTcpMarkers, "TCP");
    ++tcpMarkerChecks;
  }

  // The `count` markers from nextMarker on were sent over `transport`.
  void ExpectMarkerRows(int count, const char* transport) {
    markersSent += static_cast<std::uint64_t>(count);
    nextMarker += count;
    ExpectEverythingAccountedFor();
    const TSyslogListModel& model = *window->Messages->Model();
    const std::size_t kept =
        std::min<std::size_t>(static_cast<std::size_t>(count), window->Messages->MaxMsg());
    ASSERT_GE(model.RowCount(), kept);
    for (std::size_t i = 0; i < kept; ++i) {
      const std::size_t row = model.RowCount() - kept + i;
      const int number = nextMarker - static_cast<int>(kept - i);
      SCOPED_TRACE(testing::Message() << transport << " marker " << number << " in row " << row);
      const auto cell = [&](int column) { return std::string(model.Text(row, column)); };
      EXPECT_EQ(cell(1), "127.0.0.1");
      EXPECT_EQ(cell(2), MarkerHost());
      EXPECT_EQ(cell(3), "165");
      EXPECT_EQ(cell(4), "local use 4  (local4)");
      EXPECT_EQ(cell(5), "Notice: normal but significant condition");
      EXPECT_EQ(cell(6), MarkerText(number));
    }
    ++markerChecks;
  }

  // Senders paused and everything accounted for: the page's total is what
  // the list counted since the last "&Ja" to "Meldungen &löschen". The page
  // counts on the listener thread as a message is received, the list on the
  // main thread as its row is appended: two counts on their own. After a "&Ja"
  // during the flood, the rows that were in the hand-off then are counted by
  // the list alone; so the first quiet point after it learns their number,
  // and every later one checks exactly.
  void ExpectStatisticsTotal() {
    TStatisticsPage& page = *window->TS_Stats;
    page.Refresh();
    const std::uint64_t total = GermanNumber(page.LB_Total->text());
    const std::uint64_t sinceClear = Counted() - countedAtClear;
    if (statisticsFrom) {
      EXPECT_EQ(total, Counted() - *statisticsFrom)
          << "counted since the last clearing " << sinceClear << ", of them in the hand-off then "
          << *statisticsFrom - countedAtClear;
      ++statisticsChecks;
      return;
    }
    EXPECT_LE(total, sinceClear) << "the page counts more than the list since the clearing";
    statisticsFrom = Counted() - std::min(total, sinceClear);
    handOffAtClears += *statisticsFrom - countedAtClear;
    ++handOffsLearned;
  }

  void ExpectPanelTexts() {
    const std::uint32_t count = window->Messages->MsgCount();
    if (count == 0) return;  // nothing arrived yet: the panels are still empty
    EXPECT_EQ(Panel(1).toStdString(), "Empfangen: " + std::to_string(count));
    EXPECT_TRUE(Panel(2).startsWith(QStringLiteral("Letzer Empfang: "))) << Panel(2).toStdString();
  }

  // Between two quiet points with neither a clear nor an apply, the list
  // grows by what was counted and keeps the newest MaxMsg rows.
  void ExpectRowsWithinTheLimit() {
    const std::size_t rows = window->Messages->Model()->RowCount();
    const std::uint64_t counted = Counted();
    if (rowsBefore) {
      const std::uint64_t grown = rowsBefore->first + (counted - rowsBefore->second);
      EXPECT_EQ(rows, std::min<std::uint64_t>(grown, window->Messages->MaxMsg()))
          << "rows before " << rowsBefore->first << ", counted since "
          << counted - rowsBefore->second;
    }
    rowsBefore.emplace(rows, counted);
  }

  void CheckInvariants() {
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_LE(window->Messages->Model()->RowCount(), std::size_t{window->Messages->MaxMsg()});
    EXPECT_EQ(Panel(0), window->IdSyslogServer->Active() ? QStringLiteral("Server aktiv")
                                                         : QStringLiteral("Server inaktiv"));
  }

  QTemporaryDir dir;
  HeldPort busy;
  std::mt19937_64 random;
  std::unique_ptr<ChaosSenders> senders;
  std::unique_ptr<TcpChaosSenders> tcpSenders;
  ChaosModals modals;
  std::uint32_t countedAtStart = 0;
  // Losses of bindings that an apply replaced; the tooltip shows the current ones.
  BindingLosses retiredLosses;
  std::uint64_t markersSent = 0;
  // The system's drop counter of every socket the window held, by inode.
  std::map<unsigned long, std::uint64_t> systemDrops;
  int nextMarker = 1;
  int markerChecks = 0;
  int tcpMarkerChecks = 0;
  // The framings and cuts of the TCP markers, apart from the commands'
  // sequence, which so does not depend on whether TCP could be had.
  std::mt19937_64 markerRandom;
  // Counted() at the last "&Ja" to "Meldungen &löschen" (0: the start), and
  // the Counted() from which the page counts: the same after a "&Ja" with the
  // senders paused, more by the rows still in the hand-off after one during
  // the flood, which the next quiet point learns (none until then).
  std::uint64_t countedAtClear = 0;
  std::optional<std::uint64_t> statisticsFrom = 0;
  int statisticsChecks = 0;
  // Clearings during the flood, and the rows in the hand-off at them.
  int handOffsLearned = 0;
  std::uint64_t handOffAtClears = 0;
  // Rows removed by clearing; the rest of what was counted and is not shown
  // was trimmed by the row limit, which is no loss.
  bool clearing = false;
  std::uint64_t cleared = 0;
  // Rows and Counted() at the last quiet point, unless a clear or an apply came since.
  std::optional<std::pair<std::size_t, std::uint64_t>> rowsBefore;
  int steps = 0;
  int savesCompared = 0;
  int sendersChosen = 0;
  int menuChoices = 0;
  int paneChecks = 0;
  int paneChecksFiltered = 0;
};

}  // namespace

TEST_F(ChaosTest, WindowKeepsItsPromisesUnderFloodAndRandomCommands) {
  const std::uint64_t seed = SeedFromEnvironment();
  const int seconds = SecondsFromEnvironment();
  std::cout << "chaos seed=" << seed << " seconds=" << seconds << std::endl;
  RecordProperty("seed", std::to_string(seed));
  random.seed(seed);
  markerRandom.seed(seed + 1);
  senders = std::make_unique<ChaosSenders>(seed, 2);
  tcpSenders = std::make_unique<TcpChaosSenders>(seed, 2);
  Resume();

  using SteadyClock = std::chrono::steady_clock;
  const SteadyClock::time_point start = SteadyClock::now();
  const SteadyClock::time_point end = start + std::chrono::seconds(seconds);
  // The run's end (a quiet point and a save) costs no more than the longest
  // step, so the steps stop in time to leave room for one more and the end:
  // a slow machine shortens the chaos, not the margin to ctest's limit.
  SteadyClock::duration longestStep{};
  while (SteadyClock::now() + 2 * longestStep < end && !HasFailure()) {
    const Step step = Pick();
    SCOPED_TRACE(testing::Message()
                 << "seed " << seed << ", step " << steps << ": " << StepName(step));
    longestStep = std::max(longestStep, Run(step));
    CheckInvariants();
    ++steps;
  }
  const SteadyClock::time_point chaosEnd = SteadyClock::now();
  Pause();
  QuietPoint();
  // At least one file compared, whatever the steps drawn.
  SaveCsvAndReadBack();
  const std::size_t shown = window->Messages->Model()->RowCount();
  const std::uint64_t counted = Counted();
  EXPECT_LE(shown + cleared, counted);
  BindingLosses losses = retiredLosses;
  losses += CurrentLosses();
  std::cout << "chaos seed=" << seed << " steps=" << steps << " sent=" << Sent()
            << " counted=" << counted << " shown=" << shown << " cleared=" << cleared
            << " trimmed_by_limit=" << counted - std::min<std::uint64_t>(counted, shown + cleared)
            << " " << losses << " unaccounted="
            << static_cast<long long>(Sent()) - static_cast<long long>(counted + Lost())
            << " sent_too_long=" << senders->SentTooLong() << " marker_checks=" << markerChecks
            << " tcp_marker_checks=" << tcpMarkerChecks << " csv_compared=" << savesCompared
            << " statistics_checks=" << statisticsChecks << " senders_chosen=" << sendersChosen
            << " menu_choices=" << menuChoices << " pane_checks=" << paneChecks
            << " of_them_filtered=" << paneChecksFiltered << " clears_in_flood=" << handOffsLearned
            << " in_hand_off_then=" << handOffAtClears << " " << TcpAccount() << std::endl;
  const auto secondsOf = [](SteadyClock::duration span) {
    return std::chrono::duration<double>(span).count();
  };
  std::cout << "chaos timing: steps " << secondsOf(chaosEnd - start) << " s, longest step "
            << secondsOf(longestStep) << " s, end " << secondsOf(SteadyClock::now() - chaosEnd)
            << " s" << std::endl;
  EXPECT_GT(steps, 0);
  EXPECT_GT(savesCompared, 0);
  // The window receives TCP by default.
  EXPECT_GT(tcpSenders->Frames(), 0u) << TcpAccount();
}
