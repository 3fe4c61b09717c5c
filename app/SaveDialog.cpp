#include "SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "MessageBoxes.h"

namespace {

// The dialog remembers its last accepted opening in these properties.
constexpr const char* kAcceptedName = "acceptedFileName";
constexpr const char* kAcceptedType = "acceptedFileType";

QStringList FileTypeFilters() {
  QStringList filters;
  for (const char* filter : SaveFileTypes) filters << QString::fromLatin1(filter);
  return filters;
}

void SetUp(QFileDialog& dialog) {
  dialog.setWindowTitle(QStringLiteral("Speichern unter..."));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(FileTypeFilters());
  dialog.setDefaultSuffix(QString());
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  dialog.setSizeGripEnabled(true);
  dialog.setProperty(kAcceptedName, QString());
  dialog.setProperty(kAcceptedType, 1);
}

// Back to the last accepted name and type, whatever a cancelled opening left.
void RestoreAccepted(QFileDialog& dialog) {
  const int fileType = dialog.property(kAcceptedType).toInt();
  // The type first: choosing a type rewrites the extension of the name shown.
  dialog.selectNameFilter(FileTypeFilters().value(fileType - 1));
  dialog.selectFile(dialog.property(kAcceptedName).toString());
}

int ChosenFileType(const QFileDialog& dialog) {
  // Not found gives 0, which is written like type 3.
  return static_cast<int>(FileTypeFilters().indexOf(dialog.selectedNameFilter())) + 1;
}

bool FolderExists(const QString& fileName) {
  return QFileInfo(QFileInfo(fileName).absolutePath()).isDir();
}

}  // namespace

bool ExecuteSaveDialog(QFileDialog& dialog, QString& fileName, int& fileType) {
  if (!dialog.property(kAcceptedType).isValid()) SetUp(dialog);
  RestoreAccepted(dialog);
  while (dialog.exec() == QDialog::Accepted) {
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) continue;
    if (!FolderExists(chosen.first())) {
      ShowErrorBox(dialog.parentWidget(),
                   QStringLiteral("Der Ordner \"%1\" existiert nicht.")
                       .arg(QDir::toNativeSeparators(QFileInfo(chosen.first()).absolutePath())));
      dialog.selectFile(QFileInfo(chosen.first()).fileName());
      continue;
    }
    fileName = chosen.first();
    fileType = ChosenFileType(dialog);
    dialog.setProperty(kAcceptedName, fileName);
    dialog.setProperty(kAcceptedType, fileType);
    return true;
  }
  return false;
}
