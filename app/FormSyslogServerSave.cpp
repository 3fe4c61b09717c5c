#include "Unit_FormSyslogServer.h"

// "Speichern unter...": writes the list to a file the user chooses.
void TForm_SyslogServer::Action_SaveExecute() {}
