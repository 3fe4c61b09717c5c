#pragma once

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>
#include <utility>

// Paints a cell of the message list as one line of text, cut off with an
// ellipsis where the column is too narrow; line breaks, tabs and other control
// characters inside show as spaces. Lays the text out once per cell, where the
// general delegate does so several times: under a flood the view is repainted
// many times a second. Rows of urgent severities are coloured while that is
// on (the model gives their severity); a selected row keeps the selection's
// colours. Main thread only.
class TSyslogRowDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  // The size of the cell's text as one line, so that a line break in a
  // message does not make the rows higher.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The text as one line: control characters and line separators become spaces.
  static QString OneLine(QString text);

  bool ColoursBySeverity() const { return severityColours_; }
  void SetColoursBySeverity(bool on) { severityColours_ = on; }

 private:
  // `text` cut to `width` pixels with an ellipsis where it is wider. Cells of
  // most columns repeat (hosts, severities, the second of a flood), and
  // measuring a text costs as much as drawing it, so cuts are remembered.
  QString Elided(const QString& text, const QStyleOptionViewItem& cell, int width) const;

  bool severityColours_ = true;
  mutable QHash<std::pair<int, QString>, QString> elided_;
  mutable QFont elidedFont_;
};
