/*
 * Builds the main window and ties the syslog receiver to the message list, the statistics and the
 * pages that show them. Messages come in on the receiver's side through IdSyslogServerSyslog,
 * which queues a row in Messages and counts it in Statistics; the window learns of new rows
 * through the list's signals. The view sees the rows through the filter model, so its row numbers
 * have to pass through ListRow before they index the list. Settings take effect at start in
 * FormCreate and later in B_ApplyClick. Construction and destruction both depend on the order of
 * their steps.
 */
#include "Unit_FormSyslogServer.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>
#include <string>
#include <utility>

#include "ActionShortcutPriority.h"
#include "DesktopNotifier.h"
#include "DetailPane.h"
#include "ErrorReport.h"
#include "FilterBar.h"
#include "FocusEnterWatcher.h"
#include "FollowNewest.h"
#include "IdSysLogMessage.h"
#include "IdSysLogServer.h"
#include "IdSyslogVocabulary.h"
#include "ListFilterControl.h"
#include "LocalClock.h"
#include "LossPanel.h"
#include "MessageBoxes.h"
#include "MessageDetails.h"
#include "MessageList.h"
#include "ReceptionToolTip.h"
#include "SeverityFromText.h"
#include "StatisticsPage.h"
#include "StatusBar.h"
#include "StreamStatistics.h"
#include "SyslogFilterModel.h"
#include "SyslogListView.h"
#include "TSpinEdit.h"
#include "TextFromBytes.h"
#include "Unit_FormInfo.h"
#include "UserRegionalFormats.h"

namespace {

// Client area at 96 pixels per inch, below the menu bar.
constexpr int kClientWidth = 738;
constexpr int kClientHeight = 493;
constexpr std::uint32_t kInitialMaxMsg = 1000;
constexpr QKeyCombination kActiveShortcut = Qt::CTRL | Qt::Key_A;
constexpr QKeyCombination kClearShortcut = Qt::CTRL | Qt::Key_L;
constexpr QKeyCombination kFilterShortcut = Qt::CTRL | Qt::Key_F;
// Columns as MakeSyslogRow fills them. The filter conditions and the notifications find their
// cells by these numbers, so a change of the column order must be made here too.
constexpr int kPeerColumn = 1;
constexpr int kHostColumn = 2;
constexpr int kSeverityColumn = 5;
constexpr QKeyCombination kDetailsShortcut = QKeyCombination(Qt::Key_F3);

// Labels size themselves to their caption in the font at hand.
void PlaceLabel(QLabel* label, int left, int top) {
  label->move(left, top);
  label->adjustSize();
}

}  // namespace

// Only the start-up values are guarded: an exception from FormCreate, such as a port that cannot
// be opened, is reported and leaves a window in which another port can be set. One from
// CreateComponents leaves the constructor.
TForm_SyslogServer::TForm_SyslogServer(int port, QWidget* parent) : QMainWindow(parent) {
  CreateComponents(port);
  try {
    FormCreate();
  } catch (...) {
    // The start-up steps stop here; the window opens all the same.
    ReportCurrentException();
  }
}

// Takes things down against the flow of data: first the receiver, whose handlers use Messages and
// Statistics, then the widgets that read them. The members themselves go after this body has run.
TForm_SyslogServer::~TForm_SyslogServer() {
  // The listener thread must have ended before the queue it fills goes.
  try {
    IdSyslogServer->SetActive(false);
  } catch (...) {
    // Nothing can be reported while the window goes; the receiver's own
    // destructor tries again.
  }
  // The views go before the rows they show (members go before child widgets).
  delete takeCentralWidget();
  // So does the status bar, whose tooltip filter reads the receiver.
  delete SBar;
  SBar = nullptr;
  SBarLosses = nullptr;  // went with it
}

// The order of the steps counts. The filter model wraps the list's model, and the syslog page
// shows the filter model; CreateMenus puts the actions of CreateActions into menus; the three
// steps after it add to Ansicht1, which it creates. The tooltip and the loss panel need both the
// status bar and the receiver.
void TForm_SyslogServer::CreateComponents(int port) {
  setObjectName(QStringLiteral("Form_SyslogServer"));
  setWindowTitle(QStringLiteral("Venkaro's Simple Syslog Client"));
  QFont formFont = font();
  formFont.setPointSize(8);
  setFont(formFont);

  CreateReceiver(port);
  Messages = std::make_unique<TMessageList>();
  Statistics = std::make_unique<TStreamStatistics>();
  ShownMessages = std::make_unique<TSyslogFilterModel>(Messages->Model());
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  setCentralWidget(PageControl);
  CreateSyslogPage();
  CreateActions();
  CreateMenus();
  CreateViewOptions();
  CreateDetailsOption();
  CreateNotifications();
  SBar = new TStatusBar(this);
  setStatusBar(SBar);
  new TReceptionToolTip(SBar->Panel(1), *IdSyslogServer,  // owned by the panel
                        [this] { return Messages->MemoryTrimmed(); });
  SBarLosses = new TLossPanel(SBar, *IdSyslogServer, [this] { return Messages->MemoryTrimmed(); });
  SBar->addWidget(SBarLosses);
  CreateConfigPage();
  CreateStatisticsPage();
  SaveDialog = new QFileDialog(this);
  SaveDialog->setObjectName(QStringLiteral("SaveDialog"));

  // SBar is the context object, so the connection ends when the destructor deletes the bar, while
  // Messages still exists. Panel 0 is left to UpdateServerStatus.
  connect(Messages.get(), &TMessageList::PanelTextsChanged, SBar,
          [this](const QString& received, const QString& last) {
            SBar->SetPanelText(1, received);
            SBar->SetPanelText(2, last);
          });
  InstallActionShortcutPriority(this);
  PageControl->setCurrentWidget(TS_Syslog);
  // A main window's size includes its menu bar, so the bar's height is added to keep the area
  // below it at its full 493 pixels. This needs the menus filled, and centring needs the final
  // size, hence the place at the end.
  resize(kClientWidth, kClientHeight + MainMenu->sizeHint().height());
  PlaceInScreenCentre();
}

// Prepares the receiver without starting it; FormCreate does that. The handlers capture the window
// and look up Messages when they are called, which is why they can be set here although Messages
// is created only afterwards. Activating the receiver before that would let them run on a null
// pointer.
void TForm_SyslogServer::CreateReceiver(int port) {
  IdSyslogServer = std::make_unique<TIdSyslogServer>(nullptr);
  TIdSocketHandle& binding = IdSyslogServer->Bindings().Add();
  // All IPv4 interfaces of the machine. B_ApplyClick sets the same address when it replaces this
  // binding.
  binding.SetIP("0.0.0.0");
  binding.SetPort(port);
  IdSyslogServer->SetThreadedEvent(true);
  // IPv6 and TCP beside the binding, each left out with a tooltip line when it fails.
  IdSyslogServer->SetReceiveIPv6(true);
  IdSyslogServer->SetReceiveTcp(true);
  // While the list's hand-off is full, TCP senders wait instead of losing messages.
  IdSyslogServer->SetHandOffFull([this] { return Messages->HandOffFull(); });
  IdSyslogServer->SetOnSyslog(
      [this](TComponent* Sender, TIdSysLogMessage& ASysLogMessage, TIdSocketHandle& ABinding) {
        IdSyslogServerSyslog(Sender, ASysLogMessage, ABinding);
      });
  // The rows of a batch of datagrams go to the window under one lock and wake it once.
  IdSyslogServer->SetOnSyslogBatchEnd([this](TComponent*) { Messages->BatchEnd(); });
}

// Filter bar above, list below, without gaps. CreateDetailsOption later fetches this layout, casts
// it to QVBoxLayout and appends the details pane, so the page must keep a layout of that type.
void TForm_SyslogServer::CreateSyslogPage() {
  TS_Syslog = new QWidget(PageControl);
  TS_Syslog->setObjectName(QStringLiteral("TS_Syslog"));
  LV_Syslog = new TSyslogListView(ShownMessages.get(), TS_Syslog);
  LV_Syslog->setObjectName(QStringLiteral("LV_Syslog"));
  LV_Syslog->SetOnInfoTip([this](TSyslogListView* Sender, int Item, QString& InfoTip) {
    LV_SyslogInfoTip(Sender, Item, InfoTip);
  });
  FilterBar = new TFilterBar(TS_Syslog);
  auto* layout = new QVBoxLayout(TS_Syslog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FilterBar);
  layout->addWidget(LV_Syslog);
  PageControl->addTab(TS_Syslog, QStringLiteral("Syslog-Data"));
}

// Nothing typed here reaches the receiver or the list until B_ApplyClick. Changes of the three
// inputs and entering the page all lead to SE_PortChange, so one rule alone decides whether the
// button can be pressed.
void TForm_SyslogServer::CreateConfigPage() {
  TS_Config = new QWidget(PageControl);
  TS_Config->setObjectName(QStringLiteral("TS_Config"));
  Label1 = new QLabel(QStringLiteral("UDP-Port:"), TS_Config);
  Label1->setObjectName(QStringLiteral("Label1"));
  PlaceLabel(Label1, 12, 20);
  SE_Port = new TSpinEdit(TS_Config);
  SE_Port->setObjectName(QStringLiteral("SE_Port"));
  SE_Port->setGeometry(12, 36, 73, 22);
  SE_Port->setAccessibleName(QStringLiteral("UDP-Port"));
  Label1->setBuddy(SE_Port);
  Label2 = new QLabel(QStringLiteral("Max. Anzahl Meldungen:"), TS_Config);
  Label2->setObjectName(QStringLiteral("Label2"));
  PlaceLabel(Label2, 12, 72);
  SE_MaxMsg = new TSpinEdit(TS_Config);
  SE_MaxMsg->setObjectName(QStringLiteral("SE_MaxMsg"));
  SE_MaxMsg->setGeometry(12, 88, 73, 22);
  SE_MaxMsg->setAccessibleName(QStringLiteral("Max. Anzahl Meldungen"));
  Label2->setBuddy(SE_MaxMsg);
  B_Apply = new QPushButton(QStringLiteral("Über&nehmen"), TS_Config);
  B_Apply->setObjectName(QStringLiteral("B_Apply"));
  B_Apply->setGeometry(12, 136, 129, 37);
  B_Apply->setEnabled(false);
  CB_Tcp = new QCheckBox(QStringLiteral("Auch über TCP empfangen"), TS_Config);
  CB_Tcp->setObjectName(QStringLiteral("CB_Tcp"));
  CB_Tcp->move(12, 188);
  CB_Tcp->adjustSize();
  QWidget::setTabOrder(SE_Port, SE_MaxMsg);
  QWidget::setTabOrder(SE_MaxMsg, B_Apply);
  QWidget::setTabOrder(B_Apply, CB_Tcp);
  PageControl->addTab(TS_Config, QStringLiteral("Konfiguration"));

  // Connected once all the inputs and the button exist, because SE_PortChange reads or sets every
  // one of them, whichever input changed.
  connect(SE_Port, &TSpinEdit::Change, this, Guarded([this] { SE_PortChange(); }));
  connect(SE_MaxMsg, &TSpinEdit::Change, this, Guarded([this] { SE_PortChange(); }));
  connect(CB_Tcp, &QCheckBox::toggled, this, Guarded([this] { SE_PortChange(); }));
  connect(B_Apply, &QPushButton::clicked, this, Guarded([this] { B_ApplyClick(); }));
  configEnterWatcher_ = new FocusEnterWatcher(TS_Config);
  connect(configEnterWatcher_, &FocusEnterWatcher::entered, this,
          Guarded([this] { TS_ConfigEnter(); }));
}

// A choice on the page turns into column conditions on the message list, through the same filter
// control that serves the list's context menu.
void TForm_SyslogServer::CreateStatisticsPage() {
  TS_Stats = new TStatisticsPage(*Statistics, PageControl);
  PageControl->addTab(TS_Stats, QStringLiteral("Statistik"));
  connect(TS_Stats, &TStatisticsPage::SenderChosen, this,
          Guarded([this](const QString& host, const QString& peer, bool wholeHost) {
            ShowListOfSender(host, peer, wholeHost);
          }));
  connect(TS_Stats, &TStatisticsPage::SeverityChosen, this,
          Guarded([this](int severity) { ShowListOfSeverity(severity); }));
}

// A sender is its host name at its peer address, so both columns must hold
// them, also an empty host name; without its whole host name, the peer alone.
void TForm_SyslogServer::ShowListOfSender(const QString& host, const QString& peer,
                                          bool wholeHost) {
  PageControl->setCurrentWidget(TS_Syslog);
  // The last argument keeps the rows that show the value; false would hide them, as with
  // ColumnConditionAsked.
  filterControl_->AddColumnCondition(kPeerColumn, peer, true);
  if (wholeHost) filterControl_->AddColumnCondition(kHostColumn, host, true);
}

// The severity column holds words, not codes, so the code is turned into its text by SeverityText,
// the function MakeSyslogRow fills the cell with. A differently spelt word would not match the
// cells.
void TForm_SyslogServer::ShowListOfSeverity(int severity) {
  PageControl->setCurrentWidget(TS_Syslog);
  const auto code = static_cast<TIdSyslogSeverity>(severity);
  filterControl_->AddColumnCondition(kSeverityColumn, QString::fromLatin1(SeverityText(code)),
                                     true);
}

void TForm_SyslogServer::CreateActions() {
  ActionList = new QObject(this);
  ActionList->setObjectName(QStringLiteral("ActionList"));
  // Makes an action owned by ActionList. A null handler leaves it without a slot here, for an
  // object that follows the action itself.
  const auto makeAction = [this](const char* name, const QString& caption,
                                 const QKeySequence& shortcut,
                                 void (TForm_SyslogServer::*handler)()) {
    auto* action = new QAction(caption, ActionList);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // Window-wide, so the shortcuts work wherever the focus is in the window.
    action->setShortcutContext(Qt::WindowShortcut);
    // Qt looks for shortcuts only on actions that belong to a widget or menu. ActionList is a
    // plain QObject, so without this an action's shortcut would depend on its being in a menu.
    addAction(action);
    if (handler != nullptr) {
      // The signal is triggered, not toggled: it comes from the user's choice but not from
      // setChecked. Code that checks an action must therefore do the work itself, as FormCreate
      // does with SetActive and LV_SyslogActivated with Action_DetailsExecute.
      connect(action, &QAction::triggered, this, Guarded([this, handler] { (this->*handler)(); }));
    }
    return action;
  };
  Action_Clear = makeAction("Action_Clear", QStringLiteral("Meldungen &löschen"), kClearShortcut,
                            &TForm_SyslogServer::Action_ClearExecute);
  Action_Active = makeAction("Action_Active", QStringLiteral("Aktiv"), kActiveShortcut,
                             &TForm_SyslogServer::Action_ActiveExecute);
  Action_Active->setCheckable(true);
  Action_Active->setChecked(false);
  Action_Save = makeAction("Action_Save", QStringLiteral("Speichern unter..."), QKeySequence(),
                           &TForm_SyslogServer::Action_SaveExecute);
  Action_Filter = makeAction("Action_Filter", QStringLiteral("&Filtern..."), kFilterShortcut,
                             &TForm_SyslogServer::Action_FilterExecute);
  Action_Colours = makeAction("Action_Colours", QStringLiteral("Nach &Schweregrad einfärben"),
                              QKeySequence(), &TForm_SyslogServer::Action_ColoursExecute);
  Action_Colours->setCheckable(true);
  Action_Colours->setChecked(true);
  // Followed by TFollowNewest, which also checks and unchecks it.
  Action_Follow = makeAction("Action_Follow", QStringLiteral("Neuesten Meldungen &folgen"),
                             QKeySequence(), nullptr);
  Action_Follow->setCheckable(true);
  Action_Follow->setChecked(false);
}

// Most entries are the actions themselves, not copies: MNU_Active and Action_Active point to one
// object, so check mark, caption and shortcut cannot drift apart. Only the entries for closing and
// for the info box are created here, each with its own connection.
void TForm_SyslogServer::CreateMenus() {
  MainMenu = menuBar();
  MainMenu->setObjectName(QStringLiteral("MainMenu"));
  Datei1 = MainMenu->addMenu(QStringLiteral("&Datei"));
  Datei1->setObjectName(QStringLiteral("Datei1"));
  Speichernunter1 = Action_Save;
  Datei1->addAction(Speichernunter1);
  N1 = Datei1->addSeparator();
  N1->setObjectName(QStringLiteral("N1"));
  MNU_Close = Datei1->addAction(QStringLiteral("B&eenden"));
  MNU_Close->setObjectName(QStringLiteral("MNU_Close"));
  connect(MNU_Close, &QAction::triggered, this, Guarded([this] { MNU_CloseClick(); }));

  Server1 = MainMenu->addMenu(QStringLiteral("&Server"));
  Server1->setObjectName(QStringLiteral("Server1"));
  MNU_Active = Action_Active;
  Server1->addAction(MNU_Active);

  Ansicht1 = MainMenu->addMenu(QStringLiteral("&Ansicht"));
  Ansicht1->setObjectName(QStringLiteral("Ansicht1"));
  Meldungenlschen1 = Action_Clear;
  Ansicht1->addAction(Meldungenlschen1);

  N2 = MainMenu->addMenu(QStringLiteral("?"));
  N2->setObjectName(QStringLiteral("N2"));
  MNU_Info = N2->addAction(QStringLiteral("Info"));
  MNU_Info->setObjectName(QStringLiteral("MNU_Info"));
  connect(MNU_Info, &QAction::triggered, this, Guarded([this] { MNU_InfoClick(); }));
}

void TForm_SyslogServer::CreateViewOptions() {
  N3 = Ansicht1->addSeparator();
  N3->setObjectName(QStringLiteral("N3"));
  Filtern1 = Action_Filter;
  NachSchweregradeinfrben1 = Action_Colours;
  NeuestenMeldungenfolgen1 = Action_Follow;
  Ansicht1->addActions({Filtern1, NachSchweregradeinfrben1, NeuestenMeldungenfolgen1});
  // Both go with the view, whose signals they follow.
  filterControl_ = new TListFilterControl(FilterBar, ShownMessages.get(), LV_Syslog, LV_Syslog);
  // The context menu's wishes go straight to the control. The statistics page reaches the same
  // method by way of ShowListOfSender and ShowListOfSeverity, which first bring the list's page to
  // the front.
  connect(LV_Syslog, &TSyslogListView::ColumnConditionAsked, filterControl_,
          &TListFilterControl::AddColumnCondition);
  new TFollowNewest(LV_Syslog, Action_Follow, LV_Syslog);
}

// Adds the details pane, hidden at start, and everything that can change what it shows: the
// action, activating a row, a new current row and a reset of the filtered rows.
void TForm_SyslogServer::CreateDetailsOption() {
  Action_Details = new QAction(QStringLiteral("&Details"), ActionList);
  Action_Details->setObjectName(QStringLiteral("Action_Details"));
  Action_Details->setShortcut(kDetailsShortcut);
  Action_Details->setShortcutContext(Qt::WindowShortcut);
  Action_Details->setCheckable(true);
  Action_Details->setChecked(false);
  addAction(Action_Details);
  connect(Action_Details, &QAction::triggered, this, Guarded([this] { Action_DetailsExecute(); }));
  Details1 = Action_Details;
  Ansicht1->addAction(Details1);

  DetailPane = new TDetailPane(TS_Syslog);
  DetailPane->hide();
  // Shown, the pane takes two fifths of the page below the list, whatever its contents.
  DetailPane->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  auto* page = static_cast<QVBoxLayout*>(TS_Syslog->layout());
  // The pane is added with 2 against this 3: of 500 pixels below the filter bar the list gets 300
  // and the pane 200. While the pane is hidden, the list has them all.
  page->setStretchFactor(LV_Syslog, 3);
  page->addWidget(DetailPane, 2);
  connect(LV_Syslog, &QAbstractItemView::activated, this,
          Guarded([this] { LV_SyslogActivated(); }));
  // The selection model comes into being when the view gets its model. Giving the view another
  // model later would replace it, and this connection would no longer report the current row.
  connect(LV_Syslog->selectionModel(), &QItemSelectionModel::currentChanged, this,
          Guarded([this] { ShowCurrentRowDetails(); }));
  // A reset clears the current row without a currentChanged signal, so the pane would go on
  // showing a row that is no longer current.
  connect(ShownMessages.get(), &QAbstractItemModel::modelReset, this,
          Guarded([this] { ShowCurrentRowDetails(); }));
}

// Fills the submenu of notification levels. Each entry carries its severity as data, so one slot
// serves the whole group; an action group is exclusive by default, so choosing a level unchecks
// the one before.
void TForm_SyslogServer::CreateNotifications() {
  Notifier = new TDesktopNotifier(this);
  Benachrichtigenab1 = Ansicht1->addMenu(QStringLiteral("&Benachrichtigen ab: …"));
  Benachrichtigenab1->setObjectName(QStringLiteral("Benachrichtigenab1"));
  NotifyLevels = new QActionGroup(Benachrichtigenab1);
  NotifyLevels->setObjectName(QStringLiteral("NotifyLevels"));
  const auto addLevel = [this](const QString& caption, int severity) {
    QAction* level = Benachrichtigenab1->addAction(caption);
    level->setCheckable(true);
    level->setData(severity);
    NotifyLevels->addAction(level);
    return level;
  };
  // Lower codes are more urgent: the menu runs from emergency, 0, to warning, 4.
  for (int severity = slEmergency; severity <= slWarning; ++severity) {
    addLevel(QString::fromLatin1(SeverityText(static_cast<TIdSyslogSeverity>(severity))), severity);
  }
  // -1 is no severity; the slot below turns it into an empty threshold, with which NotifyDrained
  // returns at once.
  addLevel(QStringLiteral("Aus"), -1)->setChecked(true);
  connect(NotifyLevels, &QActionGroup::triggered, this, [this](const QAction* level) {
    const int severity = level->data().toInt();
    Notifier->SetThreshold(severity < 0 ? std::nullopt
                                        : std::optional(static_cast<TIdSyslogSeverity>(severity)));
  });
  connect(Messages.get(), &TMessageList::Drained, this, &TForm_SyslogServer::NotifyDrained);
}

// Looks through the rows just drained and offers the urgent ones to the notifier. With no
// threshold set, or while the user is working in this window, the rows are not even read.
void TForm_SyslogServer::NotifyDrained(const TPackedRows& rows) {
  if (!Notifier->Threshold() || isActiveWindow()) return;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // The packed rows hold the severity as text, so it is read back into a code. A text that
    // yields none counts as debug, the least urgent level, rather than raising an alarm.
    const int severity =
        static_cast<int>(SeverityFromText(rows.Text(row, kSeverityColumn)).value_or(slDebug));
    // Asked before the conversions: in a flood, rows below the threshold then cost no text
    // conversion.
    if (!Notifier->Wanted(severity)) continue;
    Notifier->Offer(severity, TextFromBytes(rows.Text(row, kHostColumn)),
                    TextFromBytes(rows.Text(row, TSyslogListModel::MessageColumn)));
  }
}

// Centres in the area left free by task bars and the like. It uses the window's present size, so
// it must follow the resize. Without a screen the window stays where it is.
void TForm_SyslogServer::PlaceInScreenCentre() {
  const QScreen* target = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (target == nullptr) return;
  setGeometry(
      QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), target->availableGeometry()));
}

void TForm_SyslogServer::changeEvent(QEvent* event) {
  // MakeSyslogRow and the details pane ask for the formats anew at each call, so what they write
  // next follows the new locale.
  if (event->type() == QEvent::LocaleChange) ReloadUserRegionalFormats();
  QMainWindow::changeEvent(event);
}

// Fills the boxes from the settings in force rather than from constants, so that the page and the
// receiver agree, and activates the receiver only then. If that throws, the remaining steps are
// skipped and the constructor reports it.
void TForm_SyslogServer::FormCreate() {
  Messages->SetMsgCount(0);
  Messages->SetMaxMsg(kInitialMaxMsg);
  SE_Port->SetValue(IdSyslogServer->Bindings().Items(0).Port());
  SE_MaxMsg->SetValue(static_cast<int>(Messages->MaxMsg()));
  CB_Tcp->setChecked(IdSyslogServer->ReceiveTcp());
  Action_Active->setChecked(true);
  IdSyslogServer->SetActive(Action_Active->isChecked());
  PageControl->setCurrentWidget(TS_Syslog);
  UpdateServerStatus();
}

// Asks the receiver for its state, not the menu's check mark, so the panel shows what came of the
// attempt. To be called after a SetActive whose outcome should be seen.
void TForm_SyslogServer::UpdateServerStatus() {
  SBar->SetPanelText(0, IdSyslogServer->Active() ? QStringLiteral("Server aktiv")
                                                 : QStringLiteral("Server inaktiv"));
}

// Qt switches the check mark before it sends triggered, so isChecked already gives the state the
// user wants.
void TForm_SyslogServer::Action_ActiveExecute() {
  IdSyslogServer->SetActive(Action_Active->isChecked());
  UpdateServerStatus();
}

// List and statistics are emptied together, so that both count from the same moment. A refusal
// leaves both as they are.
void TForm_SyslogServer::Action_ClearExecute() {
  if (AskConfirmation(this, QStringLiteral("Wollen Sie wirklich alle Meldungen löschen?"))) {
    Messages->Clear();
    Statistics->Clear();
  }
}

// The receiver stops before the window closes; the destructor's own SetActive(false) covers the
// other ways of closing.
void TForm_SyslogServer::MNU_CloseClick() {
  IdSyslogServer->SetActive(false);
  close();
}

void TForm_SyslogServer::MNU_InfoClick() {
  TFormInfo info(this);
  info.exec();
}

void TForm_SyslogServer::Action_FilterExecute() {
  PageControl->setCurrentWidget(TS_Syslog);
  filterControl_->Open();
}

// Visibility first: ShowCurrentRowDetails returns early for a hidden pane, so the other way round
// the pane would open with old contents.
void TForm_SyslogServer::Action_DetailsExecute() {
  DetailPane->setVisible(Action_Details->isChecked());
  ShowCurrentRowDetails();
}

// Activating a row opens the pane but never closes it: the action is checked, not toggled, and a
// second activation just fills the pane again.
void TForm_SyslogServer::LV_SyslogActivated() {
  Action_Details->setChecked(true);
  Action_DetailsExecute();
}

// Brings the pane in line with the current row. A hidden pane is left alone, which saves fetching
// and formatting a row nobody sees; Action_DetailsExecute catches up when it is shown.
void TForm_SyslogServer::ShowCurrentRowDetails() {
  if (!DetailPane->isVisibleTo(this)) return;
  const QModelIndex current = LV_Syslog->currentIndex();
  // A refilter under way may not have placed the row yet.
  if (!current.isValid() ||
      static_cast<std::size_t>(current.row()) >= ShownMessages->ShownCount()) {
    DetailPane->ShowNothing();
    return;
  }
  // With a filter on, row 2 of the view may be row 40 of the list. Using the view's number on the
  // stored rows would show another message.
  const std::size_t row = ShownMessages->ListRow(static_cast<std::size_t>(current.row()));
  DetailPane->Show(DetailsOf(Messages->Model()->Stored().Row(row), *UserRegionalFormats()));
}

void TForm_SyslogServer::Action_ColoursExecute() {
  LV_Syslog->SetColoursBySeverity(Action_Colours->isChecked());
}

void TForm_SyslogServer::TS_ConfigEnter() { SE_PortChange(); }

// The Apply rule: the button is enabled while a box differs from the setting in force.
void TForm_SyslogServer::SE_PortChange() {
  auto& bindings = IdSyslogServer->Bindings();
  // The count comes first because Items(0) needs an entry. No binding counts as a difference, so
  // the button stays available.
  const bool portDiffers = bindings.Count() == 0 || bindings.Items(0).Port() != SE_Port->Value();
  // Widened to 64 bits so that the signed box is not converted to unsigned for the comparison: -1
  // stays -1 and is not taken for 4294967295.
  const bool limitDiffers = static_cast<std::int64_t>(SE_MaxMsg->Value()) !=
                            static_cast<std::int64_t>(Messages->MaxMsg());
  const bool tcpDiffers = CB_Tcp->isChecked() != IdSyslogServer->ReceiveTcp();
  B_Apply->setEnabled(portDiffers || limitDiffers || tcpDiffers);
}

// The receiver is stopped before its binding and its TCP switch change, and started again with the
// new values. Clearing first leaves exactly one binding, the one that SE_PortChange compares with
// the box.
void TForm_SyslogServer::B_ApplyClick() {
  IdSyslogServer->SetActive(false);
  IdSyslogServer->Bindings().Clear();
  TIdSocketHandle& binding = IdSyslogServer->Bindings().Add();
  binding.SetIP("0.0.0.0");
  binding.SetPort(SE_Port->Value());
  IdSyslogServer->SetReceiveTcp(CB_Tcp->isChecked());
  // A failed start, for instance on a port in use, is shown here and goes no further, so the
  // status panel and the new limit below are still dealt with.
  try {
    IdSyslogServer->SetActive(true);
  } catch (const std::exception& failure) {
    ShowErrorBox(this, QStringLiteral("Fehler bei der Übernahme der Daten!") + QChar(u'\r') +
                           FailureMessage(failure));
  }
  UpdateServerStatus();
  // A negative value wraps: -1 is the largest limit.
  Messages->SetMaxMsg(static_cast<std::uint32_t>(SE_MaxMsg->Value()));
  // Follows the new limit at once, so that a lower one, say 200 after 1000, is applied to the rows
  // already listed.
  Messages->TrimList();
  // Also after a failed start: the binding holds the box's port by then.
  B_Apply->setEnabled(false);
}

// Item is a row of the message list, not of the filtered view. For a row that does not exist, such
// as -1, the text becomes empty and no tip appears.
void TForm_SyslogServer::LV_SyslogInfoTip(TSyslogListView* /*Sender*/, int Item, QString& InfoTip) {
  const TSyslogListModel& rows = *Messages->Model();
  if (Item < 0 || static_cast<std::size_t>(Item) >= rows.RowCount()) {
    InfoTip = QString();
    return;
  }
  const auto row = static_cast<std::size_t>(Item);
  // Replaces the caption that the view passed in with the whole message text.
  InfoTip = TextFromBytes(rows.Text(row, TSyslogListModel::MessageColumn));
  // The details of an RFC 5424 message that have no column, each when sent.
  static const std::pair<int, QString> kDetails[] = {
      {TSyslogRow::ProcIdText, QStringLiteral("PROCID: ")},
      {TSyslogRow::MsgIdText, QStringLiteral("MSGID: ")},
      {TSyslogRow::StructuredDataText, QStringLiteral("Strukturierte Daten: ")},
      {TSyslogRow::SenderTimestampText, QStringLiteral("Zeitstempel des Senders: ")}};
  // One line for each detail present: a message with the process id 77 and no other detail gets
  // its text, a line feed and "PROCID: 77". Empty details leave no bare caption behind.
  for (const auto& [text, caption] : kDetails) {
    const std::string& detail = rows.Text(row, text);
    if (!detail.empty()) InfoTip += QChar(u'\n') + caption + TextFromBytes(detail);
  }
}

// Called by the receiver for each message, outside the main thread because of
// SetThreadedEvent(true), so it must not touch widgets. It only adds to the batch; the batch-end
// handler from CreateReceiver passes the rows on.
void TForm_SyslogServer::IdSyslogServerSyslog(TComponent* /*Sender*/,
                                              TIdSysLogMessage& ASysLogMessage,
                                              TIdSocketHandle& ABinding) {
  // Read once, so that the row and the statistics carry the same time for a message.
  const TDateTime received = Now();
  Messages->AddToBatch(ASysLogMessage, received, static_cast<std::uint16_t>(ABinding.SenderPort()));
  Statistics->Count(SeverityCode(ASysLogMessage.Severity()), ASysLogMessage.Hostname(),
                    ASysLogMessage.SenderAddress(), received);
}
