#include "IdUDPServer.h"

#include "IdExceptions.h"
#include "IdUDPListenerThread.h"
#include "MainThreadQueue.h"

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
  SetReceivingBinding(&bindings_.Items(0));
  try {
    OpenFurtherSockets();
    StartListener();
  } catch (...) {
    // No thread to receive: the server stays inactive and holds no socket.
    SetReceivingBinding(nullptr);
    CloseBindings();
    CloseFurtherSockets();
    throw;
  }
  BroadcastEnabledChanged();
}

void TIdUDPServer::StartListener() {
  // Refused here rather than on the thread, where the failure would end the
  // listener while the server reads as active.
  if (bindings_.Count() > kMaxBindings) throw EIdStackSetSizeExceeded();
  const TFurtherSources further = FurtherSources();
  // Bindings do not change while the server is active.
  std::vector<TIdSocketHandle*> sockets;
  for (std::size_t i = 0; i < bindings_.Count(); ++i) sockets.push_back(&bindings_.Items(i));
  sockets.insert(sockets.end(), further.udp.begin(), further.udp.end());
  auto listener = std::make_unique<TIdUDPListenerThread>(std::move(sockets), further.tcp,
                                                         DeliveryToHandlers(), BufferSize());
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
  SetReceivingBinding(nullptr);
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

void TIdUDPServer::HandleBatchEnd() {}
