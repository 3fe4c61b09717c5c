#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

// Makes the keyboard shortcuts of a window's actions win over the focused
// control: Ctrl+A in a spin box runs the window's Ctrl+A action instead of
// selecting the text. Covers the actions of `window` and of every widget inside
// it (menus included), looked up at each key press, so actions added later count
// too. Only enabled actions with a single-key shortcut take part. Main thread.
void InstallActionShortcutPriority(QWidget* window);

// The application-wide event filter behind it: it keeps ShortcutOverride events
// for those key sequences away from widgets of the window, so Qt's shortcut
// handling fires the action. Owned by (a child of) the window.
class ActionShortcutPriority : public QObject {
  Q_OBJECT

 public:
  explicit ActionShortcutPriority(QWidget* window);
  ~ActionShortcutPriority() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool IsWindowShortcut(QObject* receiver, const QKeyEvent& event) const;

  QWidget* window_;
};
