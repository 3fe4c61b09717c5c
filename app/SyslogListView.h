#pragma once

#include <QString>
#include <QStringList>
#include <QTableView>
#include <array>
#include <functional>

class QFont;
class TSyslogFilterModel;

// The report-style view of the message list (LV_Syslog): column headers,
// read-only, one whole row selected at a time, no sorting, no grid. Columns
// 0 to 5 keep their widths; the message column fills the rest. New rows do not
// scroll the view. Resting the pointer on a row shows its tip, wrapped to the
// view's width. Ctrl+C copies the selected row; a cell's context menu copies
// its row or asks to filter by the cell's value. Main thread only.
//
// A table view with rows of one fixed height, not a tree view: a tree view
// lays out all its rows again whenever rows arrive or leave, which at a
// million rows takes longer than a frame.
class TSyslogListView : public QTableView {
  Q_OBJECT

 public:
  static constexpr std::array<int, 6> ColumnWidths = {100, 100, 100, 80, 100, 100};

  // The tip handler (LV_SyslogInfoTip): `infoTip` holds the row's caption on
  // entry and the tip text on return; an empty text shows no tip.
  using InfoTipHandler = std::function<void(TSyslogListView* sender, int item, QString& infoTip)>;

  // Shows the rows that `filter` lets through; it must outlive the view.
  explicit TSyslogListView(TSyslogFilterModel* filter, QWidget* parent = nullptr);

  // Replaces the tip handler; without one, a row's tip is its message text.
  void SetOnInfoTip(InfoTipHandler handler) { onInfoTip_ = std::move(handler); }
  // Colours rows of urgent severities (on at start).
  void SetColoursBySeverity(bool on);

  // The tip text of the shown `row` as the handler leaves it (empty: no
  // tip). The handler is given the row's place in the message list.
  QString InfoTip(int row);

  // The tab-separated texts of the shown `row`, as Ctrl+C copies them.
  QString CopyText(int row) const;

  // The column headers.
  QHeaderView* header() const { return horizontalHeader(); }
  // Rows have no children, so nothing marks them.
  bool rootIsDecorated() const { return false; }

 signals:
  // "Nur Meldungen mit diesem Wert" (keep) or "Meldungen mit diesem Wert
  // ausblenden" was chosen on a cell of `column` that shows `value`.
  void ColumnConditionAsked(int column, const QString& value, bool keep);

 protected:
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Home and End go to the first and last row, as in a list.
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

 private:
  void SetUp(QAbstractItemModel* shown);
  // Every row is one line high, as the delegate paints it.
  void FitRowHeight();
  // The focus frame goes round the whole current row.
  void PaintRowFocus();
  void UpdateRow(int row);
  bool ShowInfoTip(QEvent* event);
  // The message list's row shown as `row`, or -1.
  int ListRow(int row) const;

  TSyslogFilterModel* filter_;
  InfoTipHandler onInfoTip_;
};

// `text` broken into lines no wider than `width` pixels in `font`: at line
// breaks of the text, between words, and inside a word that is wider alone.
QStringList WrapToWidth(const QString& text, const QFont& font, int width);
