#include "IdUDPServer.h"

#include "IdUDPListenerThread.h"
#include "MainThreadQueue.h"

namespace {

// A template, so that the listener's own thread calls `work` without wrapping
// it in a std::function, which would allocate for every datagram.
template <typename Work>
void RunWhereHandlersRun(bool threadedEvent, const Work& work) {
  if (threadedEvent) {
    work();
  } else {
    MainThreadQueue::Instance().RunAndWait(work);
  }
}

}  // namespace

TIdUDPServer::TIdUDPServer(TComponent* owner) : TIdUDPBase(owner) {}

TIdUDPServer::~TIdUDPServer() { SetActive(false); }

bool TIdUDPServer::IsActive() const {
  if (TIdUDPBase::IsActive()) return true;
  const TIdSocketHandle* binding = ReceivingBinding();
  return binding != nullptr && binding->SocketOpen();
}

void TIdUDPServer::StartReceiving() {
  if (ReceivingBinding() != nullptr) return;
  if (bindings_.Count() == 0) bindings_.Add();
  OpenBindings();
  receivingBinding_.store(&bindings_.Items(0), std::memory_order_release);
  try {
    OpenFurtherSockets();
    StartListener();
  } catch (...) {
    // No thread to receive: the server stays inactive and holds no socket.
    receivingBinding_.store(nullptr, std::memory_order_release);
    CloseBindings();
    CloseFurtherSockets();
    throw;
  }
  BroadcastEnabledChanged();
}

void TIdUDPServer::StartListener() {
  auto listener = std::make_unique<TIdUDPListenerThread>(*this, BufferSize(), FurtherSources());
  listener->Start();
  listener_ = std::move(listener);
}

void TIdUDPServer::OpenBindings() {
  try {
    for (std::size_t i = 0; i < bindings_.Count(); ++i) {
      TIdSocketHandle& binding = bindings_.Items(i);
      binding.AllocateSocket();
      binding.Bind();
    }
  } catch (...) {
    // An inactive server holds no socket, so no port stays taken.
    CloseBindings();
    throw;
  }
}

void TIdUDPServer::CloseBindings() noexcept {
  for (std::size_t i = 0; i < bindings_.Count(); ++i) bindings_.Items(i).CloseSocket();
}

void TIdUDPServer::StopReceiving() {
  if (ReceivingBinding() == nullptr) return;
  listener_->RequestStop();
  // The stop request wakes the listener's wait at once; the sockets are
  // shut down, but closed only after it has ended, so it never reads a
  // number reused meanwhile.
  for (std::size_t i = 0; i < bindings_.Count(); ++i) bindings_.Items(i).ShutDownSocket();
  ShutDownFurtherSockets();
  if (MainThreadQueue::IsMainThread()) {
    // A listener may be waiting for the main thread to handle its datagram.
    MainThreadQueue::Instance().ServeUntil([this] { return listener_->Ended(); });
  }
  listener_->WaitFor();
  listener_.reset();
  CloseBindings();
  CloseFurtherSockets();
  receivingBinding_.store(nullptr, std::memory_order_release);
}

void TIdUDPServer::BroadcastEnabledChanged() {
  if (ReceivingBinding() == nullptr) return;
  for (std::size_t i = 0; i < bindings_.Count(); ++i) {
    bindings_.Items(i).SetBroadcastFlag(BroadcastEnabled());
  }
}

void TIdUDPServer::HandleDatagram(TStream& AData, TIdSocketHandle& ABinding) {
  if (onUDPRead_) onUDPRead_(this, AData, ABinding);
}

void TIdUDPServer::DeliverDatagram(TStream& data, TIdSocketHandle& binding) {
  RunWhereHandlersRun(ThreadedEvent(), [this, &data, &binding] {
    receivingBinding_.store(&binding, std::memory_order_release);
    HandleDatagram(data, binding);
  });
}

void TIdUDPServer::DeliverBatchEnd() {
  RunWhereHandlersRun(ThreadedEvent(), [this] { HandleBatchEnd(); });
}
