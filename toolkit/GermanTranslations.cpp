#include "GermanTranslations.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "ShortcutKeyNameTranslator.h"

void InstallGermanTranslations(QObject* owner, const QString& directory) {
  // Installed first, so it is asked last: Qt's own German texts win where present.
  QCoreApplication::installTranslator(new ShortcutKeyNameTranslator(owner));
  auto* standardTexts = new QTranslator(owner);
  if (standardTexts->load(QStringLiteral("qtbase_de"), directory)) {
    QCoreApplication::installTranslator(standardTexts);
  } else {
    delete standardTexts;
  }
}

void InstallGermanTranslations(QApplication& app) {
  InstallGermanTranslations(&app, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}
