#include "IdUDPListenerThread.h"

#include <utility>

#include "MainThreadQueue.h"
#include "ReceptionSource.h"

namespace {

std::atomic<int> waitTimeoutMs{TIdUDPListenerThread::kWaitTimeoutMs};

}  // namespace

int TIdUDPListenerThread::WaitTimeoutMs() { return waitTimeoutMs.load(std::memory_order_relaxed); }

void TIdUDPListenerThread::SetWaitTimeoutMs(int milliseconds) {
  waitTimeoutMs.store(milliseconds, std::memory_order_relaxed);
}

TIdUDPListenerThread::TIdUDPListenerThread(std::vector<TReceptionSource*> sources,
                                           TDelivery& delivery)
    : sources_(std::move(sources)), delivery_(delivery), waitTimeoutMs_(WaitTimeoutMs()) {
  std::size_t watched = 1;  // the wake-up
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    sources_[i]->Watch(loop_, i * TReceptionSource::kTagsPerSource);
    watched += sources_[i]->MostWatched();
  }
  events_.resize(watched);
}

TIdUDPListenerThread::~TIdUDPListenerThread() {
  if (thread_.joinable()) {
    RequestStop();
    thread_.join();
  }
}

void TIdUDPListenerThread::Start() {
  stop_.Clear();
  thread_ = std::thread([this] { Run(); });
}

void TIdUDPListenerThread::RequestStop() {
  stop_.Request();
  loop_.WakeUp();
}

void TIdUDPListenerThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TIdUDPListenerThread::Run() noexcept {
  try {
    while (!stop_.Requested()) Pass();
  } catch (...) {
    // A pass that fails as a whole ends the listener; the server stays active
    // until it is switched off.
  }
  // Drops just before switching off show too; the sockets are still open.
  TakeSystemCounts();
  ended_.store(true, std::memory_order_release);
  MainThreadQueue::Instance().Notify();
}

void TIdUDPListenerThread::Pass() {
  MarkReady(loop_.Wait(events_.data(), static_cast<int>(events_.size()), HoldBack()));
  // At every wake-up, time-outs included, so that drops before a quiet spell
  // show within one wait and not only with a next datagram.
  TakeSystemCounts();
  for (TReceptionSource* source : sources_) {
    if (stop_.Requested()) return;
    source->Serve(delivery_, stop_);
  }
}

int TIdUDPListenerThread::HoldBack() {
  int timeoutMs = waitTimeoutMs_;
  for (TReceptionSource* source : sources_) timeoutMs = source->HoldBack(timeoutMs);
  return timeoutMs;
}

void TIdUDPListenerThread::MarkReady(int readyCount) {
  for (int i = 0; i < readyCount; ++i) {
    const std::uint64_t tag = events_[static_cast<std::size_t>(i)].data.u64;
    // The wake-up's tag names no source.
    const std::uint64_t source = tag / TReceptionSource::kTagsPerSource;
    if (source < sources_.size())
      sources_[source]->MarkReady(tag % TReceptionSource::kTagsPerSource);
  }
}

void TIdUDPListenerThread::TakeSystemCounts() noexcept {
  for (TReceptionSource* source : sources_) source->TakeSystemCounts();
}
