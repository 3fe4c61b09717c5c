/*
 * Presents a list's rows, or only those that pass a filter, while the list grows at its end and
 * loses rows at its front. Rows are known by serials: front_ is the serial of list row 0, so a
 * serial still names the same row after earlier ones have left. Under a filter, rows are tested in
 * steps of limited time; passing serials gather in found_ and move to shown_ when they are
 * announced to the views. Handlers of the list's "about to" signals leave notes in resetting_,
 * removing_ and passingInsert_, by which the following signal finishes the change.
 */
#include "SyslogFilterModel.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <utility>

#include "RowFilter.h"
#include "SeverityFromText.h"
#include "SyslogListModel.h"

namespace {

// Qt counts rows in int, so larger numbers are capped.
int AsRow(std::size_t row) { return static_cast<int>(std::min<std::size_t>(row, INT_MAX)); }

}  // namespace

TSyslogFilterModel::TSyslogFilterModel(TSyslogListModel* rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows) {
  connect(rows_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
          &TSyslogFilterModel::RowsAboutToBeRemoved);
  connect(rows_, &QAbstractItemModel::rowsRemoved, this, &TSyslogFilterModel::RowsRemoved);
  connect(rows_, &QAbstractItemModel::rowsAboutToBeInserted, this,
          &TSyslogFilterModel::RowsAboutToBeInserted);
  connect(rows_, &QAbstractItemModel::rowsInserted, this, &TSyslogFilterModel::RowsInserted);
  connect(rows_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    // A reset that is already under way must not begin twice, since Qt's begin and end calls have
    // to pair.
    if (!resetting_) BeginReset(true);
  });
  connect(rows_, &QAbstractItemModel::modelReset, this, &TSyslogFilterModel::EndReset);
  connect(rows_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            // Rows do not change once held; should they, test them all again.
            if (Filtering()) {
              SetFilter(filter_);
            } else {
              emit dataChanged(index(topLeft.row(), topLeft.column()),
                               index(bottomRight.row(), bottomRight.column()));
            }
          });
}

TSyslogFilterModel::~TSyslogFilterModel() = default;

void TSyslogFilterModel::SetFilter(std::shared_ptr<const TRowFilter> filter) {
  steps_.Cancel();
  // A filter that lets everything pass is held as none, so the list's rows are then passed through
  // untested.
  if (filter != nullptr && !filter->Filters()) filter.reset();
  beginResetModel();
  filter_ = std::move(filter);
  ForgetShownRows();
  endResetModel();
  steps_.Shown();
  // The first step runs before returning, so a list that can be tested within one step shows its
  // result at once.
  TestStep();
}

// Puts every held row back to untested. It drops shown rows without announcing it, so callers wrap
// it in a model reset.
void TSyslogFilterModel::ForgetShownRows() {
  shown_.clear();
  shownFirst_ = 0;
  found_.clear();
  nextTest_ = front_;
  testFrom_ = front_;
  shownTo_ = front_;
}

std::uint64_t TSyslogFilterModel::EndSerial() const { return front_ + rows_->RowCount(); }

bool TSyslogFilterModel::Testing() const { return Filtering() && nextTest_ < EndSerial(); }

double TSyslogFilterModel::TestedShare() const {
  if (!Testing()) return 1.0;
  // Rows counted at the start may have left the list since. With from 100, next 150 and end 300
  // the share is 50 / 200 = 0.25. The divisor is above zero because Testing() has found a row
  // still waiting.
  const std::uint64_t from = std::max(testFrom_, front_);
  return static_cast<double>(nextTest_ - from) / static_cast<double>(EndSerial() - from);
}

void TSyslogFilterModel::TestAllNow() {
  steps_.Cancel();
  TestUntil(EndSerial(), TBudgetedSteps::TimePoint::max());
  ShowFound();
  emit CountsChanged();
}

// One turn of the test: works until its time is up, shows what was found when finished or when a
// showing is due, and queues the next turn while rows remain.
void TSyslogFilterModel::TestStep() {
  const auto now = steps_.Now();
  TestUntil(EndSerial(), steps_.StepEnd(now));
  if (!Testing() || steps_.ShowDue(now)) ShowFound();
  if (Testing()) {
    steps_.Queue();
  } else {
    // The next test's share counts from here, so rows appended later start again near 0 and not
    // near 1.
    testFrom_ = nextTest_;
  }
  emit CountsChanged();
}

void TSyslogFilterModel::TestUntil(std::uint64_t endSerial, TBudgetedSteps::TimePoint deadline) {
  if (!Filtering()) return;
  passing_.clear();
  while (nextTest_ < endSerial) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(endSerial - nextTest_, ChunkRows));
    filter_->Select(*rows_, static_cast<std::size_t>(nextTest_ - front_), count, passing_);
    nextTest_ += count;
    // Looked at after a chunk, so a step with rows waiting tests at least one chunk and always
    // gets ahead.
    if (steps_.Now() >= deadline) break;
  }
  // The passing rows are positions in the list; adding front_ makes them serials. They must come
  // in ascending order, as the binary searches in found_ and shown_ depend on it.
  for (const std::size_t listRow : passing_) found_.push_back(front_ + listRow);
}

void TSyslogFilterModel::ShowFound() {
  steps_.Shown();
  // Moves on even when nothing was found: the rows up to here are decided, as not shown.
  shownTo_ = nextTest_;
  if (found_.empty()) return;
  // Taken before shown_ grows, because beginInsertRows needs the positions that the new rows will
  // have.
  const std::size_t first = ShownCount();
  beginInsertRows(QModelIndex(), AsRow(first), AsRow(first + found_.size() - 1));
  shown_.insert(shown_.end(), found_.begin(), found_.end());
  endInsertRows();
  found_.clear();
}

std::size_t TSyslogFilterModel::ShownCount() const {
  return Filtering() ? shown_.size() - shownFirst_ : rows_->RowCount();
}

std::size_t TSyslogFilterModel::HeldCount() const { return rows_->RowCount(); }

std::size_t TSyslogFilterModel::ListRow(std::size_t row) const {
  // shown_ may still begin with serials of rows that have left; shownFirst_ steps over them.
  return Filtering() ? static_cast<std::size_t>(shown_[shownFirst_ + row] - front_) : row;
}

// Counts the shown rows with a smaller serial: for 5, 8 and 9 shown, serial 8 gives 1.
std::size_t TSyslogFilterModel::ShownBefore(std::uint64_t serial) const {
  const auto begin = shown_.begin() + static_cast<std::ptrdiff_t>(shownFirst_);
  return static_cast<std::size_t>(std::lower_bound(begin, shown_.end(), serial) - begin);
}

// Gives -1 for a row that has left, has not arrived, failed the filter or is not shown yet;
// Decided tells the last case apart.
int TSyslogFilterModel::RowOfSerial(std::uint64_t serial) const {
  if (serial < front_ || serial >= EndSerial()) return -1;
  if (!Filtering()) return AsRow(static_cast<std::size_t>(serial - front_));
  const std::size_t row = ShownBefore(serial);
  const bool shown = shownFirst_ + row < shown_.size() && shown_[shownFirst_ + row] == serial;
  return shown ? AsRow(row) : -1;
}

bool TSyslogFilterModel::Decided(std::uint64_t serial) const {
  // Measured by shownTo_ and not nextTest_: a row that passed but still waits in found_ is not
  // decided yet.
  return !Filtering() || serial < front_ || serial < shownTo_;
}

void TSyslogFilterModel::BeginReset(bool keepsNewest) {
  steps_.Cancel();
  beginResetModel();
  resetting_ = true;
  resetKeepsNewest_ = keepsNewest;
  // Read while the list still has its old rows; EndReset can no longer find it out.
  resetEnd_ = EndSerial();
}

// Where the newest rows are kept, an end of 1000 with 300 rows left makes front_ 700; otherwise
// front_ becomes 1000.
void TSyslogFilterModel::EndReset() {
  if (!resetting_) return;
  resetting_ = false;
  // A reset of the list keeps its newest rows or none, so those keep their
  // serials and a selection can follow them. After a removal elsewhere, the
  // rows now held get serials that no former row had.
  front_ = resetKeepsNewest_ ? resetEnd_ - rows_->RowCount() : resetEnd_;
  ForgetShownRows();
  endResetModel();
  TestStep();
}

void TSyslogFilterModel::RowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
  if (parent.isValid()) return;
  // The list removes rows only from its front; anything else is tested anew.
  if (first != 0) {
    BeginReset(false);
    return;
  }
  const auto count = static_cast<std::size_t>(last) + 1;
  // Views only hear of shown rows. With front_ 100, three rows leaving and 101 and 105 shown,
  // ShownBefore(103) gives 1.
  removing_ = Filtering() ? ShownBefore(front_ + count) : count;
  // Qt has no empty row range, so nothing is begun when no shown row leaves; RowsRemoved checks
  // the same count before it ends the removal.
  if (removing_ > 0) beginRemoveRows(QModelIndex(), 0, AsRow(removing_ - 1));
}

void TSyslogFilterModel::RowsRemoved(const QModelIndex& parent, int first, int last) {
  if (parent.isValid()) return;
  if (resetting_) {
    EndReset();
    return;
  }
  front_ += static_cast<std::uint64_t>(last - first) + 1;
  // Rows may leave before they were tested. Without this, nextTest_ - front_ would wrap around
  // below zero.
  nextTest_ = std::max(nextTest_, front_);
  shownTo_ = std::max(shownTo_, front_);
  // Rows found but not shown yet that have left go unseen.
  found_.erase(found_.begin(), std::lower_bound(found_.begin(), found_.end(), front_));
  if (Filtering()) {
    // Moving the start forward drops the rows without shifting the others on each removal.
    shownFirst_ += removing_;
    // Dropped numbers are cleared away once they are the greater part.
    if (shownFirst_ > 4096 && shownFirst_ * 2 > shown_.size()) {
      shown_.erase(shown_.begin(), shown_.begin() + static_cast<std::ptrdiff_t>(shownFirst_));
      shownFirst_ = 0;
    }
  }
  if (removing_ > 0) endRemoveRows();
  removing_ = 0;
  emit CountsChanged();
}

void TSyslogFilterModel::RowsAboutToBeInserted(const QModelIndex& parent, int first, int last) {
  if (parent.isValid()) return;
  // The list appends rows only at its end; anything else is tested anew.
  if (static_cast<std::size_t>(first) != rows_->RowCount()) {
    BeginReset(false);
    return;
  }
  // Under a filter nothing is announced here, as it is not known yet which of the new rows will
  // pass; ShowFound inserts those later.
  if (!Filtering()) {
    beginInsertRows(QModelIndex(), first, last);
    passingInsert_ = true;
  }
}

void TSyslogFilterModel::RowsInserted(const QModelIndex& parent, int /*first*/, int /*last*/) {
  if (parent.isValid()) return;
  if (resetting_) {
    EndReset();
    return;
  }
  if (passingInsert_) {
    passingInsert_ = false;
    endInsertRows();
    emit CountsChanged();
    return;
  }
  // While earlier rows still wait, the running test reaches the new ones.
  if (steps_.Queued()) {
    emit CountsChanged();
  } else {
    TestStep();
  }
}

int TSyslogFilterModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : AsRow(ShownCount());
}

int TSyslogFilterModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_->columnCount();
}

QVariant TSyslogFilterModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const std::size_t listRow = ListRow(static_cast<std::size_t>(index.row()));
  // Answered from the text of list column 5 whatever column is asked; -1 stands for a text that
  // gives no severity.
  if (role == SeverityRole) {
    const std::string_view text = rows_->Text(listRow, 5);
    const auto severity = SeverityFromText(text);
    return severity ? static_cast<int>(*severity) : -1;
  }
  return rows_->data(rows_->index(AsRow(listRow), index.column()), role);
}

QVariant TSyslogFilterModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return rows_->headerData(section, orientation, role);
}

Qt::ItemFlags TSyslogFilterModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
