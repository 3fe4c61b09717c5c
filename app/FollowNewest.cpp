/*
 * Ties a checkable action to a view's vertical scroll bar: new rows and range changes scroll to
 * the end while it is on, and other scrolling switches it off or back on.
 */
#include "FollowNewest.h"

#include <QAbstractItemView>
#include <QAction>
#include <QScrollBar>

TFollowNewest::TFollowNewest(QAbstractItemView* view, QAction* action, QObject* parent)
    : QObject(parent), view_(view), action_(action) {
  QScrollBar* bar = view_->verticalScrollBar();
  connect(action_, &QAction::toggled, this, &TFollowNewest::Toggled);
  connect(bar, &QScrollBar::rangeChanged, this, &TFollowNewest::RangeChanged);
  connect(bar, &QScrollBar::valueChanged, this, &TFollowNewest::ValueChanged);
  // Rows arrive before the view lays them out: follow them once it has.
  connect(view_->model(), &QAbstractItemModel::rowsInserted, this, [this] {
    if (action_->isChecked()) ScrollToEnd();
  });
}

void TFollowNewest::Toggled(bool on) {
  leftByScrolling_ = false;
  if (on) ScrollToEnd();
}

bool TFollowNewest::AtEnd() const {
  const QScrollBar* bar = view_->verticalScrollBar();
  return bar->value() >= bar->maximum();
}

void TFollowNewest::ScrollToEnd() {
  // scrollToBottom can move the bar and so enter ValueChanged before it returns; the flag makes
  // that call do nothing.
  scrolling_ = true;
  view_->scrollToBottom();
  scrolling_ = false;
}

void TFollowNewest::RangeChanged() {
  if (action_->isChecked() && !AtEnd()) ScrollToEnd();
}

void TFollowNewest::ValueChanged(int /*value*/) {
  if (scrolling_) return;
  if (action_->isChecked() && !AtEnd()) {
    // setChecked runs Toggled at once, which clears leftByScrolling_, so the flag must be set
    // afterwards.
    action_->setChecked(false);
    leftByScrolling_ = true;
  } else if (leftByScrolling_ && AtEnd()) {
    action_->setChecked(true);
  }
}
