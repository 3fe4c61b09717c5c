#include "HandlerDelivery.h"

#include "ByteViewStream.h"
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

void THandlerDelivery::Deliver(const char* data, std::size_t size, TIdSocketHandle& binding) {
  RunWhereHandlersRun(ThreadedEvent(), [this, data, size, &binding] {
    receivingBinding_.store(&binding, std::memory_order_release);
    TByteViewStream stream(data, size);
    HandleDatagram(stream, binding);
  });
}

void THandlerDelivery::DeliverBatchEnd() {
  RunWhereHandlersRun(ThreadedEvent(), [this] { HandleBatchEnd(); });
}
