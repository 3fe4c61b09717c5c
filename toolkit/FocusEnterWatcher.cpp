#include "FocusEnterWatcher.h"

#include <QApplication>
#include <QWidget>

FocusEnterWatcher::FocusEnterWatcher(QWidget* page) : QObject(page), page_(page) {
  focusInside_ = Contains(page->window()->focusWidget());
  connect(qApp, &QApplication::focusChanged, this, &FocusEnterWatcher::FocusChanged);
}

void FocusEnterWatcher::FocusChanged(QWidget* /*old*/, QWidget* now) {
  // Focus that goes to another window (or to no widget) and comes back is no entering.
  if (page_ == nullptr || now == nullptr || now->window() != page_->window()) return;
  const bool inside = Contains(now);
  const bool enters = inside && !focusInside_;
  focusInside_ = inside;
  if (enters) emit entered();
}

bool FocusEnterWatcher::Contains(const QWidget* widget) const {
  return widget != nullptr && (widget == page_ || page_->isAncestorOf(widget));
}
