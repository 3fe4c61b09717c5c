#pragma once

#include <QMainWindow>
#include <chrono>
#include <cstdint>
#include <memory>

class FocusEnterWatcher;
class TDetailPane;
class TListFilterControl;
class TLossPanel;
class QAction;
class QActionGroup;
class TDesktopNotifier;
class TPackedRows;
class QCheckBox;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QObject;
class QPushButton;
class QTabWidget;
class TComponent;
class TFilterBar;
class TIdSocketHandle;
class TIdSyslogServer;
class TIdSysLogMessage;
class TMessageList;
class TSpinEdit;
class TStatisticsPage;
class TStreamStatistics;
class TStatusBar;
class TSyslogFilterModel;
class TSyslogListView;

// The main window "Venkaro's Simple Syslog Client": the message list, the
// configuration page, the menus and actions, the status bar, and the syslog
// receiver that the window owns.
//
// Threads: everything here runs on the main thread, except
// IdSyslogServerSyslog, which the receiver calls on its listener thread.
// The members are public like a form's published components: the save
// command and the tests work on them directly.
class TForm_SyslogServer : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int DefaultPort = 514;
  // A save that takes longer than this shows its progress.
  static constexpr std::chrono::milliseconds DefaultSaveProgressAfter{500};

  // Makes the window and its components and runs FormCreate, which switches
  // reception on at `port` on all local addresses (the program uses 514,
  // tests a free port). A failure to switch on is shown in the general error
  // report before the constructor returns; the window is usable all the same.
  explicit TForm_SyslogServer(int port = DefaultPort, QWidget* parent = nullptr);
  // Switches reception off, waiting for the listener thread, and removes the
  // views and the status bar before the list and the receiver they read are
  // destroyed. Never waits for the host-name lookup.
  ~TForm_SyslogServer() override;

  // Sets panel 0 from the receiver's state as read now.
  void UpdateServerStatus();

  // Event handlers. Failures that leave them go to the general error report.
  void FormCreate();
  // Runs after Qt has inverted Checked of the checkable Action_Active.
  void Action_ActiveExecute();
  void Action_ClearExecute();
  void Action_SaveExecute();
  void MNU_CloseClick();
  void MNU_InfoClick();
  // Opens the filter bar, or puts the cursor back into its search field.
  void Action_FilterExecute();
  // The filter bar's control, through which column conditions are added.
  TListFilterControl* FilterControl() const { return filterControl_; }
  // Runs after Qt has inverted Checked of the checkable Action_Colours.
  void Action_ColoursExecute();
  void TS_ConfigEnter();
  void SE_PortChange();
  void B_ApplyClick();
  // The tip of row `Item` of LV_Syslog: its message text (the sixth sub-item).
  void LV_SyslogInfoTip(TSyslogListView* Sender, int Item, QString& InfoTip);
  // Listener thread: adds the message's row to the batch that the receiver's
  // batch end queues for the main thread; never waits for it, never touches a
  // widget.
  void IdSyslogServerSyslog(TComponent* Sender, TIdSysLogMessage& ASysLogMessage,
                            TIdSocketHandle& ABinding);

  // The rows, MaxMsg, MsgCount and the hand-off from the listener thread.
  // Declared before the receiver, so it goes after it: members go in reverse
  // order, and the receiver's destructor ends the listener that fills it, even
  // when switching off in the window's destructor failed.
  std::unique_ptr<TMessageList> Messages;
  // What the page "Statistik" shows, counted on the listener thread like the
  // rows; goes after the receiver for the same reason.
  std::unique_ptr<TStreamStatistics> Statistics;
  // The rows that LV_Syslog shows: all of them, or those the filter passes.
  // Goes before Messages, after the views.
  std::unique_ptr<TSyslogFilterModel> ShownMessages;

  // Components, in the order of the stored layout.
  std::unique_ptr<TIdSyslogServer> IdSyslogServer;
  QTabWidget* PageControl = nullptr;
  QWidget* TS_Syslog = nullptr;
  TSyslogListView* LV_Syslog = nullptr;
  QMenuBar* MainMenu = nullptr;
  QMenu* Datei1 = nullptr;
  QMenu* Server1 = nullptr;
  // In Qt a menu item bound to an action is that action itself.
  QAction* MNU_Active = nullptr;
  QAction* MNU_Close = nullptr;
  QMenu* Ansicht1 = nullptr;
  QAction* Meldungenlschen1 = nullptr;
  QObject* ActionList = nullptr;
  QAction* Action_Clear = nullptr;
  QAction* Action_Active = nullptr;
  TStatusBar* SBar = nullptr;
  QWidget* TS_Config = nullptr;
  QLabel* Label1 = nullptr;
  TSpinEdit* SE_Port = nullptr;
  QLabel* Label2 = nullptr;
  TSpinEdit* SE_MaxMsg = nullptr;
  QPushButton* B_Apply = nullptr;
  QAction* Action_Save = nullptr;
  // Made once with the window; the save command sets it up and reuses it.
  QFileDialog* SaveDialog = nullptr;
  // When the save's progress dialog shows; tests shorten it.
  std::chrono::milliseconds SaveProgressAfter = DefaultSaveProgressAfter;
  QAction* Speichernunter1 = nullptr;
  QAction* N1 = nullptr;
  QMenu* N2 = nullptr;
  QAction* MNU_Info = nullptr;

  // View options, after the stored components: the filter bar above the list
  // and three items of "&Ansicht" after its stored one, behind a separator.
  TFilterBar* FilterBar = nullptr;
  QAction* N3 = nullptr;
  QAction* Action_Filter = nullptr;
  QAction* Action_Colours = nullptr;
  QAction* Action_Follow = nullptr;
  QAction* Filtern1 = nullptr;
  QAction* NachSchweregradeinfrben1 = nullptr;
  QAction* NeuestenMeldungenfolgen1 = nullptr;

  // "&Details" (F3) after the view options: the pane below the list that
  // shows the current row in detail; hidden at start.
  QAction* Action_Details = nullptr;
  QAction* Details1 = nullptr;
  TDetailPane* DetailPane = nullptr;

  // "&Benachrichtigen ab: …" in "&Ansicht", after the view options: its
  // submenu chooses the severity from which a message that arrives while the
  // window is not active is told to the desktop; "Aus" at start.
  QMenu* Benachrichtigenab1 = nullptr;
  QActionGroup* NotifyLevels = nullptr;
  TDesktopNotifier* Notifier = nullptr;

  // The page "Konfiguration" after its stored controls: TCP reception on or
  // off, a setting that Apply takes over with the port.
  QCheckBox* CB_Tcp = nullptr;

  // The page "Statistik" after "Konfiguration".
  TStatisticsPage* TS_Stats = nullptr;

  // A fourth panel of SBar after its three: there only once reception lost
  // or refused something, saying how much; a click shows the figures.
  TLossPanel* SBarLosses = nullptr;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void CreateComponents(int port);
  void CreateReceiver(int port);
  void CreateSyslogPage();
  void CreateConfigPage();
  void CreateStatisticsPage();
  // A double click on the page "Statistik": the list with that filter.
  void ShowListOfSender(const QString& host, const QString& peer, bool wholeHost);
  void ShowListOfSeverity(int severity);
  void CreateActions();
  void CreateMenus();
  void CreateViewOptions();
  void CreateDetailsOption();
  // Runs after Qt has inverted Checked of the checkable Action_Details.
  void Action_DetailsExecute();
  // A double click or Enter on a row opens the pane.
  void LV_SyslogActivated();
  // The pane follows the current row while it is shown.
  void ShowCurrentRowDetails();
  void CreateNotifications();
  // Offers the rows of a drain to the notifier while the window is not active.
  void NotifyDrained(const TPackedRows& rows);
  void PlaceInScreenCentre();

  FocusEnterWatcher* configEnterWatcher_ = nullptr;
  TListFilterControl* filterControl_ = nullptr;
};
