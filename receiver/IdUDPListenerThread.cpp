#include "IdUDPListenerThread.h"

#include "IdExceptions.h"
#include "IdSocketHandle.h"
#include "IdUDPServer.h"
#include "MainThreadQueue.h"

TIdUDPListenerThread::TIdUDPListenerThread(TIdUDPServer& server, int bufferSize)
    : server_(server), bufferSize_(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 0) {
  // The stream's storage never shrinks, so Memory() holds bufferSize_ bytes
  // whatever a handler does with the stream.
  buffer_.Reserve(bufferSize_);
}

TIdUDPListenerThread::~TIdUDPListenerThread() {
  if (thread_.joinable()) {
    RequestStop();
    thread_.join();
  }
}

void TIdUDPListenerThread::Start() {
  {
    std::lock_guard guard(lock_);
    stopped_ = false;
  }
  thread_ = std::thread([this] { Run(); });
}

void TIdUDPListenerThread::RequestStop() {
  std::lock_guard guard(lock_);
  stopped_ = true;
  terminated_ = true;
}

bool TIdUDPListenerThread::StopRequested() const {
  std::lock_guard guard(lock_);
  return stopped_ || terminated_;
}

void TIdUDPListenerThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TIdUDPListenerThread::Run() noexcept {
  try {
    while (!StopRequested()) Pass();
  } catch (...) {
    // A pass that fails as a whole ends the listener; the server stays active
    // until it is switched off.
  }
  ended_.store(true, std::memory_order_release);
  MainThreadQueue::Instance().Notify();
}

void TIdUDPListenerThread::Pass() {
  TIdSocketHandles& bindings = server_.Bindings();
  if (bindings.Count() > kMaxSockets) throw EIdStackSetSizeExceeded();
  sockets_.clear();
  for (std::size_t i = 0; i < bindings.Count(); ++i) {
    sockets_.push_back(pollfd{bindings.Items(i).Handle(), POLLIN, 0});
  }
  // The result is not looked at: after a failed wait no socket reads as ready.
  ::poll(sockets_.data(), sockets_.size(), kWaitTimeoutMs);
  for (std::size_t i = 0; i < sockets_.size(); ++i) {
    if (sockets_[i].revents == 0) continue;
    try {
      if (StopRequested()) break;
      ReceiveAndDeliver(bindings.Items(i));
    } catch (...) {
      // One datagram's failure, wherever it arose, costs that datagram only.
    }
  }
}

void TIdUDPListenerThread::ReceiveAndDeliver(TIdSocketHandle& binding) {
  const std::size_t length = binding.Receive(buffer_.Memory(), bufferSize_);
  buffer_.SetSize(length);
  buffer_.SetPosition(0);
  server_.DeliverDatagram(buffer_, binding);
}
