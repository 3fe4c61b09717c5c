#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Emits entered() when the keyboard focus moves into `page` (the page itself or
// a widget inside it) from a widget of the same window outside it. Focus that
// leaves for another window (a message box, another program) and comes back to
// the same place is no entering. Main thread only; owned by `page`.
class FocusEnterWatcher : public QObject {
  Q_OBJECT

 public:
  explicit FocusEnterWatcher(QWidget* page);

 signals:
  void entered();

 private:
  void FocusChanged(QWidget* old, QWidget* now);
  bool Contains(const QWidget* widget) const;

  QPointer<QWidget> page_;
  bool focusInside_ = false;
};
