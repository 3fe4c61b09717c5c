/*
 * Gives an item view a Copy key that puts the current cell on the clipboard through ClipboardCell.
 * The work is done by an event filter that is a child of the view, so it needs no other owner and
 * goes with the view.
 */
#include "VisibleCellCopy.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include "ClipboardText.h"

namespace {

// Takes the view's Copy key before the view copies the cell as it stands.
class TVisibleCellCopy : public QObject {
 public:
  explicit TVisibleCellCopy(QAbstractItemView* view) : QObject(view), view_(view) {
    view_->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != view_ || event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent*>(event) != QKeySequence::Copy) {
      return false;
    }
    const QModelIndex current = view_->currentIndex();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (current.isValid() && clipboard != nullptr) {
      clipboard->setText(ClipboardCell(current.data().toString()));
    }
    // Swallowed even when no cell is current; passed on, the key would reach the view's own
    // copying.
    event->accept();
    return true;
  }

 private:
  QAbstractItemView* view_;
};

}  // namespace

void CopyCellsVisibly(QAbstractItemView* view) { new TVisibleCellCopy(view); }
