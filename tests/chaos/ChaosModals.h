#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <utility>

class QWidget;

// Answers every modal window that the chaos run opens, from a timer, so it
// works inside whatever nested event loop shows it: the save dialog with the
// planned file, the questions with the planned answer, the About window by
// closing it and every other message box with its only button. Main thread.
class ChaosModals : public QObject {
 public:
  ChaosModals();

  // The file and file type (1..3) the next save dialog accepts; no file:
  // the dialog is cancelled.
  void PlanSave(const QString& path, int fileType);
  // The answer to "Wollen Sie wirklich alle Meldungen löschen?", and what
  // runs while the question is open, just before a "&Ja" (events are served
  // meanwhile, and no box is answered twice).
  void PlanClear(bool yes, std::function<void()> beforeYes = {}) {
    clearYes_ = yes;
    beforeYes_ = std::move(beforeYes);
  }

  // "<title>: <text>" of every message box answered since the last call.
  QStringList TakeSeen();
  int AnsweredCount() const { return answered_; }

 private:
  void Poll();
  void Answer(QWidget* modal);

  QTimer timer_;
  QPointer<QWidget> pending_;
  // The window being answered, which the timer leaves alone meanwhile.
  QPointer<QWidget> answering_;
  QString savePath_;
  int fileType_ = 0;
  bool clearYes_ = false;
  std::function<void()> beforeYes_;
  QStringList seen_;
  int answered_ = 0;
};
