/*
 * Lets a window's enabled action shortcuts win over the control that has the focus. An event
 * filter on the whole application catches each key's ShortcutOverride event and looks the key up
 * among the actions of the window and its descendants.
 */
#include "ActionShortcutPriority.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace {

bool HasShortcut(const QAction* action, const QKeySequence& pressed) {
  if (!action->isEnabled()) return false;
  for (const QKeySequence& shortcut : action->shortcuts()) {
    // Matches whole sequences, so a shortcut of several key strokes never equals the single one
    // pressed.
    if (shortcut == pressed) return true;
  }
  return false;
}

bool AnyActionHasShortcut(const QWidget* widget, const QKeySequence& pressed) {
  for (const QAction* action : widget->actions()) {
    if (HasShortcut(action, pressed)) return true;
  }
  return false;
}

}  // namespace

// Not leaked: the window becomes the parent and deletes it.
void InstallActionShortcutPriority(QWidget* window) { new ActionShortcutPriority(window); }

ActionShortcutPriority::ActionShortcutPriority(QWidget* window) : QObject(window), window_(window) {
  qApp->installEventFilter(this);
}

ActionShortcutPriority::~ActionShortcutPriority() {
  // The window may outlive the application object.
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool ActionShortcutPriority::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride) return false;
  // Kept from the focused control and left unaccepted: Qt then runs the shortcut.
  return IsWindowShortcut(watched, *static_cast<QKeyEvent*>(event));
}

bool ActionShortcutPriority::IsWindowShortcut(QObject* receiver, const QKeyEvent& event) const {
  if (!receiver->isWidgetType()) return false;
  const auto* widget = static_cast<QWidget*>(receiver);
  if (widget->window() != window_) return false;
  // Without the keypad flag, Ctrl+5 on the keypad matches a plain Ctrl+5.
  const QKeySequence pressed(
      QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key())));
  if (AnyActionHasShortcut(window_, pressed)) return true;
  // Searched anew for each key, so menus added later count too.
  const QList<QWidget*> inside = window_->findChildren<QWidget*>();
  for (const QWidget* child : inside) {
    if (AnyActionHasShortcut(child, pressed)) return true;
  }
  return false;
}
