#include "SyslogListView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionFocusRect>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QToolTip>
#include <cstddef>

#include "RowCopyText.h"
#include "RowSections.h"
#include "SyslogFilterModel.h"
#include "SyslogListModel.h"
#include "SyslogRowDelegate.h"
#include "TextFromBytes.h"

namespace {

// The tip label's own frame and margins, kept free so that the whole tip
// stays within the view's width.
constexpr int kTipMargins = 16;

// The lines of `text`, at CR LF, CR or LF.
QStringList Paragraphs(const QString& text) {
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  plain.replace(QChar(u'\r'), QChar(u'\n'));
  return plain.split(QChar(u'\n'));
}

// `tip` escaped and wrapped to `width`. Each of its lines is a paragraph of
// its own (a line feed in white-space:pre starts one), so that a sender's
// direction override ends with its line instead of turning ours below it.
QString TipHtml(const QString& tip, const QFont& font, int width) {
  QString html = QStringLiteral("<p style='white-space:pre'>");
  const QStringList paragraphs = Paragraphs(tip);
  for (qsizetype i = 0; i < paragraphs.size(); ++i) {
    if (i > 0) html += QChar(u'\n');
    const QStringList lines = WrapToWidth(paragraphs[i], font, width);
    for (qsizetype j = 0; j < lines.size(); ++j) {
      if (j > 0) html += QStringLiteral("<br>");
      html += lines[j].toHtmlEscaped();
    }
  }
  return html + QStringLiteral("</p>");
}

}  // namespace

TSyslogListView::TSyslogListView(TSyslogFilterModel* filter, QWidget* parent)
    : QTableView(parent), filter_(filter) {
  SetUp(filter);
}

void TSyslogListView::SetUp(QAbstractItemModel* shown) {
  setModel(shown);
  setItemDelegate(new TSyslogRowDelegate(this));
  setAccessibleName(QStringLiteral("Meldungen"));
  setSortingEnabled(false);
  setWordWrap(false);
  setShowGrid(false);
  setCornerButtonEnabled(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Tab leaves the list for the next control instead of walking its cells.
  setTabKeyNavigation(false);
  // Rows are no sections of their own to the user; in fixed mode the view
  // never measures one.
  QHeaderView* rows = verticalHeader();
  rows->setModel(new TRowSections(shown, this));
  rows->hide();
  rows->setHighlightSections(false);
  rows->setSectionResizeMode(QHeaderView::Fixed);
  FitRowHeight();
  // Rows that leave the front as others arrive change no section, so the
  // header does not repaint the view for them.
  const auto repaint = [this] { viewport()->update(); };
  connect(shown, &QAbstractItemModel::rowsInserted, this, repaint);
  connect(shown, &QAbstractItemModel::rowsRemoved, this, repaint);
  QHeaderView* columns = header();
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  columns->setHighlightSections(false);
  columns->setSectionsClickable(false);
  columns->setSectionsMovable(false);
  columns->setStretchLastSection(true);
  for (std::size_t i = 0; i < ColumnWidths.size(); ++i) {
    columns->resizeSection(static_cast<int>(i), ColumnWidths[i]);
  }
}

void TSyslogListView::FitRowHeight() {
  QStyleOptionViewItem line;
  initViewItemOption(&line);
  line.features |= QStyleOptionViewItem::HasDisplay;
  line.text = QStringLiteral("0");
  const int height =
      style()->sizeFromContents(QStyle::CT_ItemViewItem, &line, QSize(), this).height();
  QHeaderView* rows = verticalHeader();
  // Setting the size walks every row, even when it stays.
  if (height == rows->defaultSectionSize()) return;
  rows->setMinimumSectionSize(qMin(rows->minimumSectionSize(), height));
  {
    // The header reports every row as resized, one signal each, and the view
    // notes every one: several frames with a million rows. All rows are
    // resized alike, so the view is laid out once instead.
    const QSignalBlocker quiet(rows);
    rows->setDefaultSectionSize(height);
  }
  updateGeometries();
  viewport()->update();
}

void TSyslogListView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) FitRowHeight();
}

QModelIndex TSyslogListView::moveCursor(CursorAction cursorAction,
                                        Qt::KeyboardModifiers modifiers) {
  if (cursorAction != MoveHome && cursorAction != MoveEnd) {
    return QTableView::moveCursor(cursorAction, modifiers);
  }
  const int count = model()->rowCount();
  if (count == 0) return {};
  const int column = qMax(currentIndex().column(), 0);
  return model()->index(cursorAction == MoveHome ? 0 : count - 1, column);
}

void TSyslogListView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  PaintRowFocus();
}

void TSyslogListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (previous.isValid()) UpdateRow(previous.row());
  if (current.isValid()) UpdateRow(current.row());
}

void TSyslogListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  // The view would make the next row current and selected instead, so that
  // under a flood the selection walks on to the front and stays there. A row
  // that leaves takes its selection with it.
  const QModelIndex current = currentIndex();
  if (current.isValid() && current.parent() == parent && current.row() >= start &&
      current.row() <= end) {
    selectionModel()->clearCurrentIndex();
  }
  QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void TSyslogListView::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  if (currentIndex().isValid()) UpdateRow(currentIndex().row());
}

void TSyslogListView::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  if (currentIndex().isValid()) UpdateRow(currentIndex().row());
}

void TSyslogListView::UpdateRow(int row) {
  viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

void TSyslogListView::PaintRowFocus() {
  const QModelIndex current = currentIndex();
  if (!hasFocus() || !current.isValid()) return;
  const int top = rowViewportPosition(current.row());
  const int height = rowHeight(current.row());
  if (top + height < 0 || top > viewport()->height()) return;
  QStyleOptionFocusRect frame;
  frame.initFrom(this);
  frame.state |= QStyle::State_KeyboardFocusChange;
  const bool selected = selectionModel()->isSelected(current);
  frame.backgroundColor = palette().color(selected ? QPalette::Highlight : QPalette::Window);
  frame.rect = QRect(-horizontalOffset(), top, header()->length(), height);
  QPainter painter(viewport());
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void TSyslogListView::SetColoursBySeverity(bool on) {
  static_cast<TSyslogRowDelegate*>(itemDelegate())->SetColoursBySeverity(on);
  viewport()->update();
}

int TSyslogListView::ListRow(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= filter_->ShownCount()) return -1;
  return static_cast<int>(filter_->ListRow(static_cast<std::size_t>(row)));
}

QString TSyslogListView::InfoTip(int row) {
  const int listRow = ListRow(row);
  if (listRow < 0) return {};
  const auto index = static_cast<std::size_t>(listRow);
  QString tip = TextFromBytes(filter_->Rows()->Text(index, 0));
  if (onInfoTip_) {
    onInfoTip_(this, listRow, tip);
  } else {
    tip = TextFromBytes(filter_->Rows()->Text(index, TSyslogListModel::MessageColumn));
  }
  return tip;
}

QString TSyslogListView::CopyText(int row) const {
  const int listRow = ListRow(row);
  return listRow < 0 ? QString() : RowCopyText(*filter_->Rows(), static_cast<std::size_t>(listRow));
}

void TSyslogListView::keyPressEvent(QKeyEvent* event) {
  if (event != QKeySequence::Copy) {
    QTableView::keyPressEvent(event);
    return;
  }
  // The whole row, not the current cell as the table would copy.
  const QModelIndex current = currentIndex();
  if (current.isValid() && selectionModel()->isRowSelected(current.row())) {
    QGuiApplication::clipboard()->setText(CopyText(current.row()));
  }
  event->accept();
}

void TSyslogListView::contextMenuEvent(QContextMenuEvent* event) {
  const bool byKey = event->reason() == QContextMenuEvent::Keyboard;
  const QModelIndex cell = byKey ? currentIndex() : indexAt(event->pos());
  if (!cell.isValid()) return;
  // Taken now: rows may arrive and leave while the menu is open.
  const QString row = CopyText(cell.row());
  const QString value = cell.data().toString();
  const int column = cell.column();
  QMenu menu(this);
  QAction* copy = menu.addAction(QStringLiteral("Kopieren"));
  copy->setShortcut(QKeySequence::Copy);
  connect(copy, &QAction::triggered, this, [row] { QGuiApplication::clipboard()->setText(row); });
  connect(menu.addAction(QStringLiteral("Nur Meldungen mit diesem Wert")), &QAction::triggered,
          this, [this, column, value] { emit ColumnConditionAsked(column, value, true); });
  connect(menu.addAction(QStringLiteral("Meldungen mit diesem Wert ausblenden")),
          &QAction::triggered, this,
          [this, column, value] { emit ColumnConditionAsked(column, value, false); });
  const QPoint at = byKey ? viewport()->mapToGlobal(visualRect(cell).center()) : event->globalPos();
  menu.exec(at);
}

bool TSyslogListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) return ShowInfoTip(event);
  return QTableView::viewportEvent(event);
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
  QToolTip::showText(help->globalPos(), TipHtml(tip, QToolTip::font(), width), viewport(), rowArea);
  return true;
}

QStringList WrapToWidth(const QString& text, const QFont& font, int width) {
  QStringList lines;
  for (const QString& paragraph : Paragraphs(text)) {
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
