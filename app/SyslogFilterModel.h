#pragma once

#include <QAbstractTableModel>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "BudgetedSteps.h"

class TRowFilter;
class TSyslogListModel;

// The rows of the message list that a filter lets through, in list order: the
// model that the list view shows. Without a filter it passes every row
// through unchanged. Rows are never copied: it keeps the numbers of the
// passing rows, counted from the first row the list ever held, so that rows
// leaving the front of the list cost nothing but dropping their numbers.
//
// A row that arrives is tested once and shown at the end if it passes. A new
// filter is tested over the held rows oldest first, in steps on the event
// loop that TBudgetedSteps times; a further change cancels it. What it finds
// is shown as often as those steps allow meanwhile, and at its end. Main
// thread only.
class TSyslogFilterModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The row's severity code (0 Emergency .. 7 Debug; -1 when the severity
  // text is none of the vocabulary's), for the colours of the view.
  static constexpr int SeverityRole = Qt::UserRole + 1;
  // Rows handed to the filter at a time, between looks at the clock.
  static constexpr std::size_t ChunkRows = 2048;
  using Clock = TBudgetedSteps::Clock;

  // `rows` must outlive this model.
  explicit TSyslogFilterModel(TSyslogListModel* rows, QObject* parent = nullptr);
  ~TSyslogFilterModel() override;

  // Puts `filter` in force; null, or one that filters nothing, shows every
  // row. The first step runs before it returns.
  void SetFilter(std::shared_ptr<const TRowFilter> filter);
  // The clock the steps keep their budget by; the steady clock unless set.
  void SetClock(Clock clock) { steps_.SetClock(std::move(clock)); }
  // True while a filter that leaves rows out is in force.
  bool Filtering() const { return filter_ != nullptr; }
  // True while held rows still wait for their test.
  bool Testing() const;
  // Share of the held rows tested so far, 0 to 1.
  double TestedShare() const;
  // Tests the waiting rows now, in one go (before saving what is shown).
  void TestAllNow();

  TSyslogListModel* Rows() const { return rows_; }
  std::size_t ShownCount() const;
  std::size_t HeldCount() const;
  // The list row shown as `row` (< ShownCount()).
  std::size_t ListRow(std::size_t row) const;
  // A stable number for the list row `listRow`, valid while that row is held.
  std::uint64_t SerialOfListRow(std::size_t listRow) const { return front_ + listRow; }
  // The shown row of the list row with that serial, or -1 when it is not
  // shown (yet, or no more).
  int RowOfSerial(std::uint64_t serial) const;
  // True once the row with that serial has been tested or has left the list.
  bool Decided(std::uint64_t serial) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The numbers of shown or held rows changed, or testing went on.
  void CountsChanged();

 private:
  void RowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
  void RowsRemoved(const QModelIndex& parent, int first, int last);
  void RowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
  void RowsInserted(const QModelIndex& parent, int first, int last);
  // `keepsNewest`: the rows held afterwards are the newest of those before.
  void BeginReset(bool keepsNewest);
  void EndReset();
  // Empties the shown rows; testing starts again at the front row.
  void ForgetShownRows();
  void TestStep();
  void TestUntil(std::uint64_t endSerial, TBudgetedSteps::TimePoint deadline);
  void ShowFound();
  std::uint64_t EndSerial() const;
  std::size_t ShownBefore(std::uint64_t serial) const;

  TSyslogListModel* rows_;
  std::shared_ptr<const TRowFilter> filter_;
  // Serial of the list's first row: how many rows have left its front.
  std::uint64_t front_ = 0;
  // Serials of the shown rows from shownFirst_ on, ascending (filtering only).
  std::vector<std::uint64_t> shown_;
  std::size_t shownFirst_ = 0;
  // Serial of the first row not tested yet (filtering only).
  std::uint64_t nextTest_ = 0;
  // Serials of rows that passed but are not shown yet, ascending.
  std::vector<std::uint64_t> found_;
  // Rows before this serial are shown if they passed.
  std::uint64_t shownTo_ = 0;
  // Serial at which the current test run began, for its progress.
  std::uint64_t testFrom_ = 0;
  // Proxy rows announced by RowsAboutToBeRemoved, removed in RowsRemoved.
  std::size_t removing_ = 0;
  bool passingInsert_ = false;
  bool resetting_ = false;
  bool resetKeepsNewest_ = false;
  // Serial one past the last row held when a reset of the list began.
  std::uint64_t resetEnd_ = 0;
  TBudgetedSteps steps_{[this] { TestStep(); }};
  std::vector<std::size_t> passing_;
};
