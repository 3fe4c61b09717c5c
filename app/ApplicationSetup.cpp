#include "ApplicationSetup.h"

#include <QApplication>

#include "GermanTranslations.h"

void SetUpApplication(QApplication& app) {
  // The title goes into the application's name, not its display name: Qt
  // appends a display name that is set to every window caption.
  QCoreApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
  InstallGermanTranslations(app);
}
