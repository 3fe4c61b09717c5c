// The program SyslogServer: a desktop syslog receiver with one main window.
#include "ApplicationSetup.h"
#include "GuardedApplication.h"
#include "MainThreadWakeUp.h"
#include "Unit_FormSyslogServer.h"

int main(int argc, char** argv) {
  GuardedApplication app(argc, argv);
  SetUpApplication(app);
  const TMainThreadWakeUp wakeUp;
  TForm_SyslogServer Form_SyslogServer;
  Form_SyslogServer.show();
  return GuardedApplication::exec();
}
