#include "ApplicationSetup.h"

#include <QApplication>
#include <QIcon>

#include "GermanTranslations.h"

namespace {

// The program's copy of the installed icon: found without an icon theme, and
// absent only where the resource is not linked in (the GUI tests).
QIcon BuiltInIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    icon.addFile(
        QStringLiteral(":/icon/%1x%1/apps/%2.png").arg(size).arg(QLatin1String(ApplicationId)));
  }
  return icon;
}

}  // namespace

void SetUpApplication(QApplication& app) {
  // The title goes into the application's name, not its display name: Qt
  // appends a display name that is set to every window caption.
  QCoreApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
  // Lets a Wayland compositor find the desktop entry, and with it the icon.
  QGuiApplication::setDesktopFileName(QLatin1String(ApplicationId));
  QApplication::setWindowIcon(BuiltInIcon());
  InstallGermanTranslations(app);
}
