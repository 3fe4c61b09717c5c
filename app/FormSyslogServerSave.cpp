#include <QChar>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QString>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "ErrorReport.h"
#include "FileNameCompletion.h"
#include "FileType.h"
#include "FilteredListSource.h"
#include "IdSysLogServer.h"
#include "ListModelSource.h"
#include "ListWriter.h"
#include "MessageBoxes.h"
#include "MessageList.h"
#include "SaveDialog.h"
#include "SyslogFilterModel.h"
#include "TextFileWriter.h"
#include "Unit_FormSyslogServer.h"

namespace {

QString CreateErrorText(const QString& fileName) {
  return QStringLiteral("Fehler beim Anlegen der Datei \"") + fileName + QStringLiteral("\".") +
         QChar(u'\r') + QStringLiteral("Vorgang abgebrochen!");
}

QString WriteErrorText(const QString& fileName) {
  return QStringLiteral("Fehler beim Schreiben der Datei \"") + fileName + QStringLiteral("\".") +
         QChar(u'\r') + QStringLiteral("Die Datei ist unvollständig.");
}

// The chosen name, completed by the extension of the file type when it has none.
QString CompletedName(const QString& chosen, int fileType) {
  const QByteArray bytes = QFile::encodeName(chosen);
  return QFile::decodeName(QByteArray::fromStdString(CompleteFileName(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), fileType)));
}

// The dialog asked about the name as entered; a completed name that exists
// is another file, so ask about that one too.
bool MayWrite(QWidget* window, const QString& chosen, const QString& completed) {
  const QFileInfo target(completed);
  // A folder of that name is not replaced: creating the file will fail.
  if (completed == chosen || !target.exists() || target.isDir()) return true;
  return AskConfirmation(window, QStringLiteral("Die Datei \"%1\" existiert bereits. "
                                                "Wollen Sie sie ersetzen?")
                                     .arg(completed));
}

// The busy cursor over the window while it lives.
class BusyCursor {
 public:
  explicit BusyCursor(QWidget* window) : window_(window) { window_->setCursor(Qt::WaitCursor); }
  ~BusyCursor() { window_->unsetCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  QWidget* window_;
};

// The progress of a save, shown in a window-modal dialog once the save has
// taken `after`. The dialog serves events while it shows, so the list's
// drains are held meanwhile: the rows must not change while they are read.
class SaveProgress {
 public:
  SaveProgress(QWidget* window, TMessageList& messages, std::chrono::milliseconds after,
               std::size_t rows)
      : window_(window), messages_(messages), after_(after), rows_(rows) {
    messages_.HoldDrains(true);
    started_.start();
  }
  ~SaveProgress() {
    dialog_.reset();
    messages_.HoldDrains(false);
  }
  SaveProgress(const SaveProgress&) = delete;
  SaveProgress& operator=(const SaveProgress&) = delete;

  void Show(std::size_t rowsWritten) {
    if (!dialog_ && started_.elapsed() >= after_.count()) Open();
    if (dialog_) dialog_->setValue(static_cast<int>(Scaled(rowsWritten)));
  }

 private:
  // QProgressDialog counts in int; a list may hold more rows.
  static constexpr std::size_t kSteps = 1000;
  std::size_t Scaled(std::size_t rowsWritten) const {
    return rows_ == 0 ? kSteps : rowsWritten * kSteps / rows_;
  }

  void Open() {
    dialog_ =
        std::make_unique<QProgressDialog>(QStringLiteral("Die Meldungen werden gespeichert..."),
                                          QString(), 0, static_cast<int>(kSteps), window_);
    dialog_->setObjectName(QStringLiteral("SaveProgress"));
    dialog_->setWindowTitle(QStringLiteral("Speichern unter..."));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->show();
  }

  QWidget* window_;
  TMessageList& messages_;
  std::chrono::milliseconds after_;
  std::size_t rows_;
  QElapsedTimer started_;
  std::unique_ptr<QProgressDialog> dialog_;
};

// Writes the list and closes the file; false when a write or the close failed.
bool WriteAndClose(TSyslogFilterModel& shown, TMessageList& messages, int fileType,
                   TTextFileWriter& file, TForm_SyslogServer& window) {
  {
    const BusyCursor busy(&window);
    if (shown.Filtering()) shown.TestAllNow();
    const TFilteredListSource filtered(shown);
    const TListModelSource whole(*shown.Rows());
    const TListSource& source = shown.Filtering() ? static_cast<const TListSource&>(filtered)
                                                  : static_cast<const TListSource&>(whole);
    SaveProgress progress(&window, messages, window.SaveProgressAfter, source.RowCount());
    WriteList(source, ListFormatOfFileType(fileType), file,
              [&progress](std::size_t rowsWritten) { progress.Show(rowsWritten); });
  }
  return file.Close();
}

// Switches reception back on when it was on. A failure goes to the general
// error report, with panel 0 showing that reception is off.
void RestoreReception(TForm_SyslogServer& form, bool wasActive) {
  if (!wasActive) return;
  try {
    form.IdSyslogServer->SetActive(true);
  } catch (...) {
    form.UpdateServerStatus();
    ReportCurrentException();
  }
}

}  // namespace

// "Speichern unter...": writes the list to a file the user chooses, as CSV
// (file type 1) or fixed-width text, with reception paused meanwhile.
void TForm_SyslogServer::Action_SaveExecute() {
  QString chosen;
  int fileType = 1;
  if (!ExecuteSaveDialog(*SaveDialog, chosen, fileType)) return;
  const QString fileName = CompletedName(chosen, fileType);
  if (!MayWrite(this, chosen, fileName)) return;

  TTextFileWriter file;
  if (!file.Create(QFile::encodeName(fileName).toStdString())) {
    ShowErrorBox(this, CreateErrorText(fileName));
    return;
  }
  const bool wasActive = IdSyslogServer->Active();
  IdSyslogServer->SetActive(false);
  try {
    if (WriteAndClose(*ShownMessages, *Messages, fileType, file, *this)) {
      ShowInformationBox(this, QStringLiteral("Datei erfolgreich gespeichert!"));
    } else {
      ShowErrorBox(this, WriteErrorText(fileName));
    }
  } catch (...) {
    // Reported before reception returns, in the order things went wrong.
    ReportCurrentException();
  }
  RestoreReception(*this, wasActive);
}
