#pragma once

#include <QString>

class QApplication;
class QObject;

// Installs Qt's German standard texts (qtbase_de from Qt's translations folder,
// Debian package qt6-translations-l10n) when present, and beneath them a small
// translator that guarantees the German key names in shortcut texts ("Strg+A"),
// also when the file is missing. Call once after the application object exists.
void InstallGermanTranslations(QApplication& app);

// The same with the translators owned by `owner` (destroying it uninstalls them)
// and the translation files looked up in `directory`.
void InstallGermanTranslations(QObject* owner, const QString& directory);
