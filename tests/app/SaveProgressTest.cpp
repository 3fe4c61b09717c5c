// A long save shows its progress, and rows that come while the progress
// dialog serves events wait until the file is written.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "ByteStream.h"
#include "IdSysLogMessage.h"
#include "MessageList.h"
#include "ModalAnswer.h"
#include "PackedBatch.h"
#include "SaveDialog.h"
#include "WindowTest.h"

namespace {

constexpr std::uint32_t kRows = 10000;
constexpr std::uint32_t kArriving = 300;

std::string MessageOf(std::uint64_t id) { return "row " + std::to_string(id); }

// Calls `onShow` when a progress dialog shows.
class ProgressWatch : public QObject {
 public:
  explicit ProgressWatch(std::function<void(QProgressDialog*)> onShow)
      : onShow_(std::move(onShow)) {
    qApp->installEventFilter(this);
  }
  ~ProgressWatch() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QProgressDialog*>(watched);
    if (dialog != nullptr && event->type() == QEvent::Show) onShow_(dialog);
    return false;
  }

 private:
  std::function<void(QProgressDialog*)> onShow_;
};

// Presses OK in the first message box that opens, passing over other modal
// windows (the progress dialog); keeps its text.
class MessageBoxAnswer : public QObject {
 public:
  MessageBoxAnswer() {
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      timer_.stop();
      text = box->text();
      for (auto* button : box->findChildren<QAbstractButton*>()) {
        if (button->text() == QStringLiteral("OK")) button->click();
      }
    });
    timer_.start(10);
  }
  QString text;

 private:
  QTimer timer_;
};

class SaveProgressTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Open();
    window->SaveProgressAfter = std::chrono::milliseconds(0);
    window->Messages->SetMaxMsg(kRows);
    std::deque<TSyslogRow> rows(kRows);
    for (std::uint32_t id = 0; id < kRows; ++id) {
      rows[id].Texts[TSyslogListModel::MessageColumn] = MessageOf(id);
    }
    window->Messages->Model()->AppendBatch(Packed(rows), kRows);
  }

  // Rows handed over as the listener hands them, while the save runs.
  void HandOverRows() {
    TIdSysLogMessage message(nullptr);
    for (std::uint32_t i = 0; i < kArriving; ++i) {
      const std::string datagram = "<13>Oct 11 22:14:15 h " + MessageOf(kRows + i);
      TMemoryStream stream;
      stream.Write(datagram.data(), datagram.size());
      stream.SetPosition(0);
      message.ReadDatagram(stream, stream.Size(), "127.0.0.1");
      window->Messages->AddToBatch(message);
    }
    window->Messages->BatchEnd();
  }

  QTemporaryDir dir_;
};

TEST_F(SaveProgressTest, ProgressShowsAndTheListHoldsStillUntilTheFileIsWritten) {
  const QString path = dir_.filePath(QStringLiteral("list.csv"));
  QString label;
  ProgressWatch watch([&](QProgressDialog* dialog) {
    if (!label.isEmpty()) return;
    label = dialog->labelText();
    HandOverRows();  // the wake-up comes while the dialog serves events
  });
  MessageBoxAnswer success;
  ModalAnswer choose([&path](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    dialog->selectNameFilter(QString::fromLatin1(SaveFileTypes[0]));
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  window->Action_Save->trigger();

  EXPECT_EQ(label, QStringLiteral("Die Meldungen werden gespeichert..."));
  EXPECT_EQ(success.text, QStringLiteral("Datei erfolgreich gespeichert!"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_EQ(lines.size(), static_cast<qsizetype>(kRows) + 2);  // header, rows, empty end
  for (std::uint32_t id = 0; id < kRows; id += 997) {
    EXPECT_TRUE(lines[id + 1].endsWith(QByteArray::fromStdString("," + MessageOf(id) + "\r")))
        << lines[id + 1].toStdString();
  }
  // Drained once the file was written: the limit let the oldest rows go.
  ASSERT_EQ(window->Messages->Model()->RowCount(), kRows);
  EXPECT_EQ(std::string(window->Messages->Model()->Text(kRows - 1, 6)),
            MessageOf(kRows + kArriving - 1));
}

}  // namespace
