#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

class QAbstractItemView;
class TFilterBar;
class TSyslogFilterModel;

// Puts what the filter bar says in force on the list's filter model, shows
// the counts in the bar, and keeps the selected row selected and in view
// across a change of the filter, once the row has been tested and passed,
// unless the user selected another row meanwhile. Closing the bar shows
// every row again. Main thread only.
class TListFilterControl : public QObject {
  Q_OBJECT

 public:
  // All three must outlive this object.
  TListFilterControl(TFilterBar* bar, TSyslogFilterModel* model, QAbstractItemView* view,
                     QObject* parent = nullptr);

  // Opens the bar, or puts the cursor back into its field.
  void Open();
  // Puts the condition on `column` (0 to 6) in the bar and the bar with it in
  // force: keep true shows only the rows with `value` in that column, false
  // hides them. The value is compared with the column's text as shown, whole.
  // The bar opens if it was closed; the focus stays where it is.
  void AddColumnCondition(int column, const QString& value, bool keep);
  // The filter of the bar in force, or none while the bar is closed.
  void Apply();

 private:
  // Whether a row is selected now.
  bool RememberSelection();
  void RestoreSelection();
  void ShowCounts();

  TFilterBar* bar_;
  TSyslogFilterModel* model_;
  QAbstractItemView* view_;
  // The row selected last before a change of the filter.
  std::optional<std::uint64_t> selected_;
  // Set by a change until that row has been tested: shown, it is selected
  // again and scrolled into view. Dropped when the user selects a row.
  bool restorePending_ = false;
};
