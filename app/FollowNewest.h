#pragma once

#include <QObject>

class QAbstractItemView;
class QAction;

// "Neuesten Meldungen folgen": while the checkable action is on, the view
// keeps its newest row in sight as rows arrive. The user scrolling away from
// the end (wheel, keys, scroll bar) turns it off; coming back to the end
// turns it on again, unless the user turned it off through the action.
// Main thread only.
class TFollowNewest : public QObject {
  Q_OBJECT

 public:
  // Both must outlive this object.
  TFollowNewest(QAbstractItemView* view, QAction* action, QObject* parent = nullptr);

 private:
  void Toggled(bool on);
  void RangeChanged();
  void ValueChanged(int value);
  bool AtEnd() const;
  void ScrollToEnd();

  QAbstractItemView* view_;
  QAction* action_;
  // Turned off by scrolling away: coming back to the end turns it on again.
  bool leftByScrolling_ = false;
  // Our own scrolling is not the user's.
  bool scrolling_ = false;
};
