#pragma once

class QApplication;

// The application's title: the title of the general error report and of the
// running program's task bar entry.
inline constexpr char ApplicationTitle[] = "Venkaro's Syslog-Server Demo";

// The name of the installed desktop entry and icon.
inline constexpr char ApplicationId[] = "com.example.VenkaroSyslogServer";

// Main thread, once, right after the application object is made: sets the
// application's title and icon and loads Qt's German standard texts.
void SetUpApplication(QApplication& app);
