#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Answers the next modal window from inside its own event loop: polls every 10 ms
// until QApplication::activeModalWidget() returns one, then calls `answer` with it,
// once. Arm it before the call that opens the window. Gives up after `timeoutMs`
// without calling `answer`.
inline void AnswerNextModal(std::function<void(QWidget*)> answer, int timeoutMs = 10000) {
  auto* timer = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, timer,
                   [timer, clock, timeoutMs, answer = std::move(answer)] {
                     QWidget* modal = QApplication::activeModalWidget();
                     if (modal == nullptr && clock->elapsed() < timeoutMs) return;
                     timer->stop();
                     timer->deleteLater();
                     if (modal != nullptr) answer(modal);
                   });
  timer->start(10);
}

// Clicks the button of `window` whose text is `text`; false when there is none.
inline bool ClickButton(QWidget* window, const QString& text) {
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->text() == text) {
      button->click();
      return true;
    }
  }
  return false;
}
