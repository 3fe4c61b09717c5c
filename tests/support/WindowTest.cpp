/*
 * Drives the real main window from a test: Open creates and activates it, Send puts a datagram on
 * its port, and WaitForCount serves events until the messages are counted. The other helpers read
 * cells and panels or press keys. Open must come first, since they use the window it makes.
 */
#include "WindowTest.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "ApplicationSetup.h"
#include "IdSysLogServer.h"
#include "MessageList.h"
#include "ModalAnswer.h"
#include "StatusBar.h"
#include "SyslogListView.h"
#include "UdpTestPort.h"
#include "WaitFor.h"

WindowTest::WindowTest() {
  // A static local runs the application setup once per process, however many tests construct the
  // fixture.
  static const bool setUp = [] {
    SetUpApplication(*qApp);
    return true;
  }();
  (void)setUp;
}

WindowTest::~WindowTest() = default;

void WindowTest::Open(int receivePort) {
  if (receivePort != 0) {
    port = receivePort;
    window = std::make_unique<TForm_SyslogServer>(port);
  } else {
    // A free port can be taken by a test running beside this one before the
    // window binds it; then the window reports it, and another port is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
      port = FreeUdpPort();
      // Made before the window, whose constructor may block in the failure dialog; an answered
      // dialog means that the port was taken.
      ModalAnswer bindFailure(ModalAnswer::ClickButton(QStringLiteral("OK")));
      window = std::make_unique<TForm_SyslogServer>(port);
      if (!bindFailure.Answered()) break;
    }
    // Catches the case where all five attempts failed; a port given by the caller is not checked.
    ASSERT_TRUE(window->IdSyslogServer->Active());
  }
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
}

QString WindowTest::Panel(int index) const { return window->SBar->PanelText(index); }

int WindowTest::RowCount() const { return window->LV_Syslog->model()->rowCount(); }

QString WindowTest::Cell(int row, int column) const {
  const QAbstractItemModel* model = window->LV_Syslog->model();
  return model->data(model->index(row, column)).toString();
}

int WindowTest::BoundPort() const { return window->IdSyslogServer->Bindings().Items(0).Port(); }

void WindowTest::Send(const std::string& datagram) const { SendUdp(port, datagram); }

bool WindowTest::WaitForCount(std::uint32_t count) const {
  return WaitFor([&] { return window->Messages->MsgCount() >= count; });
}

void WindowTest::PressCtrl(Qt::Key key) const {
  QWidget* target = QApplication::focusWidget();
  // Without a focused widget the key goes to the window itself.
  QTest::keyClick(target != nullptr ? target : window.get(), key, Qt::ControlModifier);
}
