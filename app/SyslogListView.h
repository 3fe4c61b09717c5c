#pragma once

#include <QString>
#include <QStringList>
#include <QTreeView>
#include <array>
#include <functional>

class QFont;
class TSyslogListModel;

// The report-style view of the message list (LV_Syslog): column headers,
// read-only, one whole row selected at a time, no sorting, no grid. Columns
// 0 to 5 keep their widths; the message column fills the rest. New rows do not
// scroll the view. Resting the pointer on a row shows its tip, wrapped to the
// view's width. Main thread only.
class TSyslogListView : public QTreeView {
  Q_OBJECT

 public:
  static constexpr std::array<int, 6> ColumnWidths = {100, 100, 100, 80, 100, 100};

  // The tip handler (LV_SyslogInfoTip): `infoTip` holds the row's caption on
  // entry and the tip text on return; an empty text shows no tip.
  using InfoTipHandler = std::function<void(TSyslogListView* sender, int item, QString& infoTip)>;

  // `model` must outlive the view.
  TSyslogListView(TSyslogListModel* model, QWidget* parent = nullptr);

  // Replaces the tip handler; without one, a row's tip is its message text.
  void SetOnInfoTip(InfoTipHandler handler) { onInfoTip_ = std::move(handler); }
  // The tip text of `row` as the handler leaves it (empty: no tip).
  QString InfoTip(int row);

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  bool ShowInfoTip(QEvent* event);

  TSyslogListModel* model_;
  InfoTipHandler onInfoTip_;
};

// `text` broken into lines no wider than `width` pixels in `font`: at line
// breaks of the text, between words, and inside a word that is wider alone.
QStringList WrapToWidth(const QString& text, const QFont& font, int width);
