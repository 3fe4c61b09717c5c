#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "Unit_FormSyslogServer.h"

// Fixture for tests of the real main window on the offscreen platform,
// receiving real UDP on 127.0.0.1 on a free port (never 514).
class WindowTest : public ::testing::Test {
 protected:
  WindowTest();
  ~WindowTest() override;

  // Makes the window receiving on `port` (a free one when 0, which must then
  // be bound), shows it and makes it the active window.
  void Open(int port = 0);

  QString Panel(int index) const;
  int RowCount() const;
  QString Cell(int row, int column) const;
  // The bound port of the receiver's first binding.
  int BoundPort() const;

  // Sends one datagram to the window's port.
  void Send(const std::string& datagram) const;
  // Serves events until MsgCount reaches `count`.
  bool WaitForCount(std::uint32_t count) const;

  // Presses a key with Ctrl on the widget that has the focus.
  void PressCtrl(Qt::Key key) const;

  std::unique_ptr<TForm_SyslogServer> window;
  int port = 0;
};
