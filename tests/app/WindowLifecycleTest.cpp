// Making and destroying the window while the world misbehaves: a hanging
// host-name resolver, datagrams arriving while the window goes.

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

#include "BlockingResolver.h"
#include "IdSysLogServer.h"
#include "LocalHostAddress.h"
#include "MessageList.h"
#include "StatusBar.h"
#include "UdpTestPort.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

class WindowLifecycleTest : public WindowTest {
 protected:
  ~WindowLifecycleTest() override {
    resolver->Release();
    ResetLocalHostAddress();
  }
  std::shared_ptr<BlockingResolver> resolver = std::make_shared<BlockingResolver>("10.4.5.6");
};

}  // namespace

// Were the lookup made on the main thread, the window would open only after
// the resolver gave up, and the check below would fail.
TEST_F(WindowLifecycleTest, WindowOpensReceivesAndGoesWhileTheHostLookupHangs) {
  ResetLocalHostAddress([resolver = resolver] { return resolver->Answer(); });
  Open();
  EXPECT_FALSE(resolver->Returned());
  EXPECT_EQ(Panel(0), QStringLiteral("Server aktiv"));

  Send("no syslog header");
  ASSERT_TRUE(WaitForCount(1));
  EXPECT_EQ(Cell(0, 2), QStringLiteral("127.0.0.1"));  // the sender's, as always

  window.reset();
  EXPECT_FALSE(resolver->Returned());
  resolver->Release();
  EXPECT_TRUE(WaitFor([] { return LocalHostAddress() == "10.4.5.6"; }));
}

TEST_F(WindowLifecycleTest, ReceiverGoesBeforeTheListItFillsWhileDatagramsArrive) {
  Open();
  // Members go in reverse order of declaration, which is their order in memory.
  EXPECT_LT(static_cast<const void*>(&window->Messages),
            static_cast<const void*>(&window->IdSyslogServer));

  std::atomic<bool> sending{true};
  std::thread sender([&sending, target = port] {
    while (sending.load()) SendUdp(target, "<13>Oct 11 22:14:15 h flood");
  });
  ASSERT_TRUE(WaitForCount(1));
  window.reset();  // AddressSanitizer reports a row queued into a freed list
  sending.store(false);
  sender.join();
}

// A component owned by the receiver, so it goes with it: records whether the
// status panel, whose tooltip filter reads the receiver, was still there.
class GoesWithTheReceiver : public TComponent {
 public:
  GoesWithTheReceiver(TComponent* receiver, QWidget* panel, bool& panelOutlived)
      : TComponent(receiver), panel_(panel), panelOutlived_(panelOutlived) {}
  ~GoesWithTheReceiver() override { panelOutlived_ = !panel_.isNull(); }

 private:
  QPointer<QWidget> panel_;
  bool& panelOutlived_;
};

TEST_F(WindowLifecycleTest, TheStatusBarGoesBeforeTheReceiverItsTooltipReads) {
  Open();
  bool panelOutlived = false;
  new GoesWithTheReceiver(window->IdSyslogServer.get(), window->SBar->Panel(1), panelOutlived);
  window.reset();
  EXPECT_FALSE(panelOutlived) << "a tooltip event could read the destroyed receiver";
}
