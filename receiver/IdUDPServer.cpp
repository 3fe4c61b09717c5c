#include "IdUDPServer.h"

#include <algorithm>

#include "BindHelperClient.h"
#include "DatagramBatch.h"
#include "IdExceptions.h"
#include "IdUDPListenerThread.h"
#include "MainThreadQueue.h"
#include "UdpBatchSource.h"

namespace {

std::size_t SlotSize(int bufferSize) {
  return bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 0;
}

}  // namespace

// What one activation receives with: a source per datagram socket, the
// batch they share (the listener serves one source at a time) and the
// listener. Members go in reverse order, so the listener ends first.
struct TIdUDPServer::TReceiving {
  explicit TReceiving(int bufferSize) : batch(SlotSize(bufferSize)) {}

  // A source for each of `bindings`, then for each further datagram socket,
  // then the further sources, in the order they are served.
  std::vector<TReceptionSource*> Sources(TIdSocketHandles& bindings,
                                         const TFurtherSources& further) {
    std::vector<TReceptionSource*> sources;
    for (std::size_t i = 0; i < bindings.Count(); ++i) {
      sources.push_back(ServeDatagrams(bindings.Items(i)));
    }
    for (TIdSocketHandle* socket : further.datagramSockets) {
      sources.push_back(ServeDatagrams(*socket));
    }
    sources.insert(sources.end(), further.sources.begin(), further.sources.end());
    return sources;
  }
  TReceptionSource* ServeDatagrams(TIdSocketHandle& socket) {
    datagramSources.push_back(std::make_unique<TUdpBatchSource>(socket, batch));
    return datagramSources.back().get();
  }

  TDatagramBatch batch;
  std::vector<std::unique_ptr<TUdpBatchSource>> datagramSources;
  std::unique_ptr<TIdUDPListenerThread> listener;
};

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
  auto receiving = std::make_unique<TReceiving>(BufferSize());
  // Bindings do not change while the server is active.
  receiving->listener = std::make_unique<TIdUDPListenerThread>(
      receiving->Sources(bindings_, FurtherSources()), DeliveryToHandlers());
  receiving->listener->Start();
  receiving_ = std::move(receiving);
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
  TIdUDPListenerThread& listener = *receiving_->listener;
  listener.RequestStop();
  // The stop request wakes the listener's wait at once; the sockets are
  // shut down, but closed only after it has ended, so it never reads a
  // number reused meanwhile.
  for (std::size_t i = 0; i < bindings_.Count(); ++i) bindings_.Items(i).ShutDownSocket();
  ShutDownFurtherSockets();
  if (MainThreadQueue::IsMainThread()) {
    // A listener may be waiting for the main thread to handle its datagram.
    MainThreadQueue::Instance().ServeUntil([&listener] { return listener.Ended(); });
  }
  listener.WaitFor();
  receiving_.reset();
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

TReceptionReport TIdUDPServer::Report() const {
  TReceptionReport report;
  report.datagramLosses = SumLosses(bindings_);
  report.longestDatagram = static_cast<std::uint64_t>(std::max(BufferSize(), 0));
  report.bindings = bindings_.Count();
  for (std::size_t i = 0; i < bindings_.Count(); ++i) {
    const TIdSocketHandle& binding = bindings_.Items(i);
    if (binding.ReceiveBufferSize() > 0) {
      report.grantedBuffers.push_back({binding.Port(), binding.ReceiveBufferSize()});
    }
  }
  const std::string helper =
      bindings_.Count() > 0 ? bindings_.Items(0).BindHelperPath() : InstalledBindHelperPath();
  report.groupToJoin = BindHelperGroupToJoin(helper);
  return report;
}

void TIdUDPServer::HandleDatagram(TStream& AData, TIdSocketHandle& ABinding) {
  if (onUDPRead_) onUDPRead_(this, AData, ABinding);
}

void TIdUDPServer::HandleBatchEnd() {}
