#pragma once

#include <QString>

class QFileDialog;

// The main window's save dialog ("Speichern unter..."), made once with the
// window. Main thread only.

// The file types, counted from 1 (see FileType.h for what each writes).
inline constexpr const char* SaveFileTypes[] = {"CSV-Datei (*.csv)", "Text-Datei (*.txt)",
                                                "Alle Dateien (*.*)"};

// Shows `dialog` modally as a save dialog: title "Speichern unter...", the three
// file types, no default extension, a question before an existing file is
// replaced, resizable; the working directory stays as it is. It opens with the
// name and file type of its last accepted opening (the first time: empty name,
// file type 1). A name in a folder that does not exist is refused with a
// message and the dialog opens again. True when the user accepted; then
// `fileName` holds the chosen name with its full path, as the dialog gave it,
// and `fileType` the chosen file type (1..3).
bool ExecuteSaveDialog(QFileDialog& dialog, QString& fileName, int& fileType);
