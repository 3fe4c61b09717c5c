/*
 * Runs the syslog server on a loopback port that the system picks, with a handler that counts
 * messages and captures its thread's clock on the first.
 */
#include "SyslogServerUnderLoad.h"

SyslogServerUnderLoad::SyslogServerUnderLoad() {
  TIdSocketHandle& binding = server_.Bindings().Add();
  binding.SetIP("127.0.0.1");
  binding.SetPort(0);
  // Keeps the handler on the listener thread, whose clock is wanted.
  server_.SetThreadedEvent(true);
  server_.SetOnSyslog([this](TComponent*, TIdSysLogMessage&, TIdSocketHandle&) {
    if (!clock_.Captured()) clock_.CaptureCurrentThread();
    received_.fetch_add(1, std::memory_order_relaxed);
  });
  server_.SetActive(true);
}

SyslogServerUnderLoad::~SyslogServerUnderLoad() { server_.SetActive(false); }

int SyslogServerUnderLoad::Port() const { return server_.Bindings().Items(0).Port(); }

int SyslogServerUnderLoad::ReceiveBufferSize() const {
  return server_.Bindings().Items(0).ReceiveBufferSize();
}
