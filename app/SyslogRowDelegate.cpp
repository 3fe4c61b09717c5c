#include "SyslogRowDelegate.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>

#include "CellLine.h"
#include "ElidedText.h"
#include "SeverityColours.h"
#include "SyslogFilterModel.h"

void TSyslogRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  const QWidget* widget = cell.widget;
  const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  // Background, selection and focus as the style draws them, without the text.
  const QString text = OneLine(cell.text);
  cell.text.clear();
  // The view frames the whole current row, not a cell of it.
  cell.state &= ~QStyle::State_HasFocus;
  const bool selected = (cell.state & QStyle::State_Selected) != 0;
  std::optional<TRowColours> colours;
  if (severityColours_ && !selected) {
    const QVariant severity = index.data(TSyslogFilterModel::SeverityRole);
    if (severity.isValid()) colours = SeverityColours(severity.toInt(), cell.palette);
  }
  if (colours) cell.backgroundBrush = colours->Background;
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
  const bool enabled = (cell.state & QStyle::State_Enabled) != 0;
  const QPalette::ColorGroup group =
      !enabled ? QPalette::Disabled
               : ((cell.state & QStyle::State_Active) != 0 ? QPalette::Normal : QPalette::Inactive);
  const QPalette::ColorRole role = selected ? QPalette::HighlightedText : QPalette::Text;
  painter->save();
  painter->setFont(cell.font);
  painter->setPen(colours ? colours->Text : cell.palette.color(group, role));
  DrawCut(painter, area, text, cell);
  painter->restore();
}

void TSyslogRowDelegate::DrawCut(QPainter* painter, const QRect& area, const QString& text,
                                 const QStyleOptionViewItem& cell) const {
  constexpr int kFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
  // Long texts are mostly messages, which seldom repeat.
  constexpr qsizetype kLongest = 256;
  if (text.size() > kLongest) {
    painter->drawText(area, kFlags,
                      ElidedText(cell.fontMetrics, text, cell.textElideMode, area.width()));
    return;
  }
  const TCutLine& cut = CutLine(painter, text, cell, area.width());
  if (cut.Line != nullptr) {
    cut.Line->Draw(painter, area);
  } else {
    painter->drawText(area, kFlags, cut.Cut);
  }
}

const TSyslogRowDelegate::TCutLine& TSyslogRowDelegate::CutLine(const QPainter* painter,
                                                                const QString& text,
                                                                const QStyleOptionViewItem& cell,
                                                                int width) const {
  const QFont& font = painter->font();
  const Qt::LayoutDirection direction = painter->layoutDirection();
  // The painter's font takes its pixel size from the device's DPI, which the
  // fonts' comparison leaves out: on a screen of another DPI (the window
  // moved) remembered cuts and lines would keep the old sizes.
  const QPaintDevice* device = painter->device();
  const QPoint dpi(device->logicalDpiX(), device->logicalDpiY());
  if (cell.font != cutsFont_ || font != cutsPainterFont_ || direction != cutsDirection_ ||
      dpi != cutsDpi_ || cuts_.size() >= RememberedCuts) {
    cuts_.clear();
    cutsFont_ = cell.font;
    cutsPainterFont_ = font;
    cutsDirection_ = direction;
    cutsDpi_ = dpi;
  }
  const std::pair<int, QString> key(width, text);
  const auto known = cuts_.constFind(key);
  if (known != cuts_.constEnd()) return known.value();
  TCutLine cut;
  cut.Cut = ElidedText(cell.fontMetrics, text, cell.textElideMode, width);
  if (!TCellLine::NeedsDrawText(cut.Cut, font, direction)) {
    cut.Line = std::make_shared<const TCellLine>(cut.Cut, font, direction);
  }
  return cuts_.insert(key, std::move(cut)).value();
}

QSize TSyslogRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  cell.text = OneLine(cell.text);
  const QWidget* widget = cell.widget;
  const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  return style->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), widget);
}

QString TSyslogRowDelegate::OneLine(QString text) {
  for (QChar& c : text) {
    const char16_t code = c.unicode();
    // The item views' display text turns a line feed into a line separator.
    // U+009C, a C1 control, separates the length variants of a drawText
    // text: the rest of a message would not show.
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || c == QChar::LineSeparator ||
        c == QChar::ParagraphSeparator) {
      c = QChar(u' ');
    }
  }
  return text;
}
