#include "SyslogListView.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QTextLayout>
#include <QToolTip>
#include <cstddef>

#include "SyslogFilterModel.h"
#include "SyslogListModel.h"
#include "SyslogRowDelegate.h"
#include "TextFromBytes.h"

namespace {

// The tip label's own frame and margins, kept free so that the whole tip
// stays within the view's width.
constexpr int kTipMargins = 16;

QString TipHtml(const QStringList& lines) {
  QString html = QStringLiteral("<p style='white-space:pre'>");
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) html += QStringLiteral("<br>");
    html += lines[i].toHtmlEscaped();
  }
  return html + QStringLiteral("</p>");
}

}  // namespace

TSyslogListView::TSyslogListView(TSyslogListModel* model, QWidget* parent)
    : QTreeView(parent), model_(model) {
  SetUp(model);
}

TSyslogListView::TSyslogListView(TSyslogFilterModel* filter, QWidget* parent)
    : QTreeView(parent), model_(filter->Rows()), filter_(filter) {
  SetUp(filter);
}

void TSyslogListView::SetUp(QAbstractItemModel* shown) {
  setModel(shown);
  setItemDelegate(new TSyslogRowDelegate(this));
  setAccessibleName(QStringLiteral("Meldungen"));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSortingEnabled(false);
  setWordWrap(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  QHeaderView* columns = header();
  columns->setSectionsClickable(false);
  columns->setSectionsMovable(false);
  columns->setStretchLastSection(true);
  for (std::size_t i = 0; i < ColumnWidths.size(); ++i) {
    columns->resizeSection(static_cast<int>(i), ColumnWidths[i]);
  }
}

void TSyslogListView::SetColoursBySeverity(bool on) {
  static_cast<TSyslogRowDelegate*>(itemDelegate())->SetColoursBySeverity(on);
  viewport()->update();
}

int TSyslogListView::ListRow(int row) const {
  if (filter_ == nullptr) {
    return row >= 0 && static_cast<std::size_t>(row) < model_->RowCount() ? row : -1;
  }
  if (row < 0 || static_cast<std::size_t>(row) >= filter_->ShownCount()) return -1;
  return static_cast<int>(filter_->ListRow(static_cast<std::size_t>(row)));
}

QString TSyslogListView::InfoTip(int row) {
  const int listRow = ListRow(row);
  if (listRow < 0) return {};
  const auto index = static_cast<std::size_t>(listRow);
  QString tip = TextFromBytes(model_->Text(index, 0));
  if (onInfoTip_) {
    onInfoTip_(this, listRow, tip);
  } else {
    tip = TextFromBytes(model_->Text(index, TSyslogListModel::MessageColumn));
  }
  return tip;
}

bool TSyslogListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) return ShowInfoTip(event);
  return QTreeView::viewportEvent(event);
}

bool TSyslogListView::ShowInfoTip(QEvent* event) {
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  const QString tip = index.isValid() ? InfoTip(index.row()) : QString();
  if (tip.isEmpty()) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  const int width = qMax(viewport()->width() - kTipMargins, 1);
  const QRect rowArea(0, visualRect(index).top(), viewport()->width(), visualRect(index).height());
  QToolTip::showText(help->globalPos(), TipHtml(WrapToWidth(tip, QToolTip::font(), width)),
                     viewport(), rowArea);
  return true;
}

QStringList WrapToWidth(const QString& text, const QFont& font, int width) {
  QStringList lines;
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  plain.replace(QChar(u'\r'), QChar(u'\n'));
  for (const QString& paragraph : plain.split(QChar(u'\n'))) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const qsizetype first = lines.size();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      QString piece = paragraph.mid(line.textStart(), line.textLength());
      // The spaces at which a line was broken would widen it.
      if (line.textStart() + line.textLength() < paragraph.size()) {
        while (piece.size() > 1 && piece.back().isSpace()) piece.chop(1);
      }
      lines << piece;
    }
    layout.endLayout();
    if (lines.size() == first) lines << QString();
  }
  return lines;
}
