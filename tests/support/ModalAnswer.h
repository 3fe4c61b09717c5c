#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// Answers the next modal window that opens, from a timer, so it works inside
// whatever nested event loop shows the window: it records what the window
// showed and then acts on it once. Make it before the call that opens the
// window; main thread only.
class ModalAnswer : public QObject {
 public:
  using Action = std::function<void(QWidget* modal)>;

  explicit ModalAnswer(Action action);

  // Presses the button whose text is `text` (with its "&").
  static Action ClickButton(const QString& text);
  static Action PressKey(Qt::Key key);
  // Closes a dialog as its close button would.
  static Action Reject();

  // Serves events until the window was answered or `timeoutMs` passed.
  bool WaitAnswered(int timeoutMs = 10000);
  bool Answered() const { return answered_; }

  // What the window showed; the message box fields stay empty for other windows.
  QString Title() const { return title_; }
  QString Text() const { return text_; }
  QMessageBox::Icon Icon() const { return icon_; }
  QStringList Buttons() const { return buttons_; }
  QString DefaultButton() const { return defaultButton_; }
  QString ClassName() const { return className_; }

 private:
  void Poll();
  void Record(QWidget* modal);

  Action action_;
  QTimer timer_;
  bool answered_ = false;
  QString title_;
  QString text_;
  QMessageBox::Icon icon_ = QMessageBox::NoIcon;
  QStringList buttons_;
  QString defaultButton_;
  QString className_;
};
