/*
 * Polls every 10 ms for a visible modal window, records it and runs the given action on it. The
 * timer starts in the constructor and fires in whichever event loop is running, including the one
 * a modal dialog starts. The static functions only build actions; nothing happens to a window
 * until Poll finds one.
 */
#include "ModalAnswer.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include "MessageBoxText.h"
#include "WaitFor.h"

ModalAnswer::ModalAnswer(Action action) : action_(std::move(action)) {
  timer_.setInterval(10);
  connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
  timer_.start();
}

ModalAnswer::Action ModalAnswer::ClickButton(const QString& text) {
  return [text](QWidget* modal) {
    for (auto* button : modal->findChildren<QAbstractButton*>()) {
      if (button->text() == text) {
        button->click();
        return;
      }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
  };
}

ModalAnswer::Action ModalAnswer::PressKey(Qt::Key key) {
  return [key](QWidget* modal) { QTest::keyClick(modal, key); };
}

ModalAnswer::Action ModalAnswer::Reject() {
  return [](QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  };
}

bool ModalAnswer::WaitAnswered(int timeoutMs) {
  return WaitFor([this] { return answered_; }, timeoutMs);
}

void ModalAnswer::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  // Stopped before the action, which may run an event loop of its own where another tick would
  // answer a second time.
  timer_.stop();
  // Recorded first, since the action may close the window.
  Record(modal);
  answered_ = true;
  action_(modal);
}

void ModalAnswer::Record(QWidget* modal) {
  className_ = QString::fromLatin1(modal->metaObject()->className());
  title_ = modal->windowTitle();
  auto* box = qobject_cast<QMessageBox*>(modal);
  if (box == nullptr) return;
  text_ = MessageBoxText(*box);
  icon_ = box->icon();
  for (auto* button : box->buttons()) buttons_ << button->text();
  if (box->defaultButton() != nullptr) defaultButton_ = box->defaultButton()->text();
}
