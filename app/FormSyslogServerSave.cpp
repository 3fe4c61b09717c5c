#include <QChar>
#include <QFile>
#include <QFileInfo>
#include <QString>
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

// Writes the rows shown and closes the file; false when a write or the close
// failed. With a filter in force those are the rows it passes, all of them
// tested first; without one, the whole list.
bool WriteAndClose(TSyslogFilterModel& shown, int fileType, TTextFileWriter& file,
                   QWidget* window) {
  {
    const BusyCursor busy(window);
    if (shown.Filtering()) {
      shown.TestAllNow();
      WriteList(TFilteredListSource(shown), ListFormatOfFileType(fileType), file);
    } else {
      WriteList(TListModelSource(*shown.Rows()), ListFormatOfFileType(fileType), file);
    }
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
    if (WriteAndClose(*ShownMessages, fileType, file, this)) {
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
