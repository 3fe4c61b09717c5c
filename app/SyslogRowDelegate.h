#pragma once

#include <QFont>
#include <QHash>
#include <QPoint>
#include <QStyledItemDelegate>
#include <memory>
#include <utility>

class TCellLine;

// Paints a cell of the message list as one line of text, cut off with an
// ellipsis where the column is too narrow; line breaks, tabs and other control
// characters inside show as spaces. Lays the text out once per cell, where the
// general delegate does so several times: under a flood the view is repainted
// many times a second, and keeps the lines it shaped for cells that show
// the same text again. Rows of urgent severities are coloured while that is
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

  // The text as one line: control characters (C0, DEL and C1) and line
  // separators become spaces.
  static QString OneLine(QString text);

  // Cut cells remembered at most: enough for the cells in sight of several
  // repaints; a flood of new texts starts over rather than growing without end.
  static constexpr qsizetype RememberedCuts = 4096;
  // For tests only: the cut cells remembered now.
  qsizetype RememberedCutCount() const { return cuts_.size(); }

  bool ColoursBySeverity() const { return severityColours_; }
  void SetColoursBySeverity(bool on) { severityColours_ = on; }

 private:
  // A cell's text as cut and shaped for drawing, remembered by text and width
  // for one font, layout direction and device DPI.
  struct TCutLine {
    QString Cut;
    // Null where only drawText draws the cut as drawText does.
    std::shared_ptr<const TCellLine> Line;
  };

  // `text` cut to the width of `area` with an ellipsis where it is wider, and
  // drawn there as one line. Cells of most columns repeat (hosts,
  // severities, the second of a flood), and measuring and shaping a text
  // costs more than drawing it, so cut and shaped lines are remembered.
  void DrawCut(QPainter* painter, const QRect& area, const QString& text,
               const QStyleOptionViewItem& cell) const;
  const TCutLine& CutLine(const QPainter* painter, const QString& text,
                          const QStyleOptionViewItem& cell, int width) const;

  bool severityColours_ = true;
  mutable QHash<std::pair<int, QString>, TCutLine> cuts_;
  mutable QFont cutsFont_;
  mutable QFont cutsPainterFont_;
  mutable Qt::LayoutDirection cutsDirection_ = Qt::LeftToRight;
  // The logical DPI of the device that the remembered cuts were made for.
  mutable QPoint cutsDpi_;
};
