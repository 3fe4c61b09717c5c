#include "ChaosModals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <utility>

#include "MessageBoxText.h"
#include "SaveDialog.h"

namespace {

void Click(QMessageBox* box, const QString& text) {
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == text) {
      button->click();
      return;
    }
  }
  // Unknown box: its first button, so that the run goes on and the box shows in TakeSeen.
  if (!box->buttons().isEmpty()) box->buttons().first()->click();
}

}  // namespace

ChaosModals::ChaosModals() {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
  timer_.start();
}

void ChaosModals::PlanSave(const QString& path, int fileType) {
  savePath_ = path;
  fileType_ = fileType;
}

QStringList ChaosModals::TakeSeen() {
  QStringList seen;
  seen.swap(seen_);
  return seen;
}

void ChaosModals::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible() || modal == pending_ || modal == answering_) return;
  // Answered from the event queue, not from this timer's slot: answering may
  // open the next modal window, whose loop would never see this timer again.
  pending_ = modal;
  QTimer::singleShot(0, modal, [this, modal] {
    pending_ = nullptr;
    ++answered_;
    const QPointer<QWidget> outer = answering_;
    answering_ = modal;
    Answer(modal);
    answering_ = outer;
  });
}

void ChaosModals::Answer(QWidget* modal) {
  if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
    if (savePath_.isEmpty()) {
      dialog->reject();
      return;
    }
    dialog->selectNameFilter(QString::fromLatin1(SaveFileTypes[fileType_ - 1]));
    if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
      field->setText(savePath_);
    }
    savePath_.clear();
    QMetaObject::invokeMethod(dialog, "accept");
    return;
  }
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    const QString text = MessageBoxText(*box);
    seen_ << box->windowTitle() + QStringLiteral(": ") + text;
    if (text.startsWith(QStringLiteral("Wollen Sie wirklich"))) {
      if (clearYes_ && beforeYes_) std::exchange(beforeYes_, {})();
      Click(box, clearYes_ ? QStringLiteral("&Ja") : QStringLiteral("&Nein"));
    } else if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
      yes->click();  // the dialog's own question before replacing a file
    } else if (text.startsWith(QStringLiteral("Die Datei"))) {
      Click(box, QStringLiteral("&Ja"));
    } else {
      Click(box, QStringLiteral("OK"));
    }
    return;
  }
  if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
}
