/*
 * Runs the listeners and their connections as one source of an event loop. HoldBack adjusts what
 * is watched and how long to wait, MarkReady turns the wait's results into flags, and Serve acts
 * on the flags and clears them. Open comes before Watch, which adds only sockets already open, and
 * Watch before HoldBack, which needs loop_.
 */
#include "TcpReception.h"

#include <sys/socket.h>

#include <algorithm>

#include "Epoll.h"
#include "StopRequest.h"
#include "TcpStopReader.h"

namespace {

std::size_t ListenerIndex(int family) { return family == AF_INET6 ? 1 : 0; }

}  // namespace

TTcpReception::TTcpReception(std::size_t maxConnections, TStreamCounts& counts,
                             const std::function<bool()>& handOffFull)
    : connections_(maxConnections, counts),
      reader_(counts),
      counts_(counts),
      handOffFull_(handOffFull) {}

TTcpReception::~TTcpReception() {
  connections_.CloseAll();
  for (TIdSocketHandle& listener : listeners_) listener.CloseSocket();
}

void TTcpReception::Open(int family, int port, const std::string& bindHelperPath) {
  TIdSocketHandle& listener = listeners_[ListenerIndex(family)];
  listener.SetFamily(family);
  listener.SetSocketType(SOCK_STREAM);
  listener.SetIP(family == AF_INET6 ? "::" : "0.0.0.0");
  listener.SetPort(port);
  listener.SetBindHelperPath(bindHelperPath);
  try {
    listener.AllocateSocket();
    listener.Bind();
    listener.Listen();
  } catch (...) {
    // A listener that got only as far as its socket would otherwise pass for open in Listening and
    // WatchListeners.
    listener.CloseSocket();
    throw;
  }
}

bool TTcpReception::Listening() const {
  return listeners_[0].SocketOpen() || listeners_[1].SocketOpen();
}

void TTcpReception::ShutDown() noexcept {
  for (TIdSocketHandle& listener : listeners_) listener.ShutDownSocket();
}

void TTcpReception::CloseAtStop() noexcept {
  TTcpStopReader reader(counts_);
  connections_.ForEachOpen([&reader](TTcpConnection& connection) { reader.Read(connection); });
  connections_.CloseAll();
}
void TTcpReception::LowerConnectionLimit(std::size_t limit) { connections_.LowerLimit(limit); }

void TTcpReception::Watch(TEpoll& loop, std::uint64_t firstTag) {
  loop_ = &loop;
  firstTag_ = firstTag;
  WatchListeners(loop);
  // With a firstTag of 10 the listeners get 10 and 11 and the connections' set 12.
  loop.Add(connections_.Handle(), firstTag_ + kConnectionsTag);
}

void TTcpReception::WatchListeners(TEpoll& loop) {
  for (std::size_t i = 0; i < listeners_.size(); ++i) {
    if (listeners_[i].SocketOpen()) loop.Add(listeners_[i].Handle(), firstTag_ + i);
  }
}

void TTcpReception::PauseAccepting() noexcept {
  for (TIdSocketHandle& listener : listeners_) {
    if (listener.SocketOpen()) loop_->Remove(listener.Handle());
  }
  acceptPaused_ = true;
  pauseEnd_ = std::chrono::steady_clock::now() + kAcceptPause;
  // A closed connection gives a descriptor back, so ResumeAccepting ends the pause early once this
  // number has changed.
  closingsAtPause_ = connections_.Closings();
}

int TTcpReception::ResumeAccepting(int timeoutMs) {
  if (!acceptPaused_) return timeoutMs;
  const auto now = std::chrono::steady_clock::now();
  if (now < pauseEnd_ && connections_.Closings() == closingsAtPause_) {
    // Rounded up: with 0.4 ms left the wait is 1 ms, where cutting off would give 0 and wake the
    // loop before the pause is over.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(pauseEnd_ - now).count();
    return std::min(timeoutMs, static_cast<int>(left));
  }
  try {
    WatchListeners(*loop_);
  } catch (...) {
    // The first listener may have been added before the second failed, so both are taken out
    // again.
    PauseAccepting();  // tried again after another pause
    return std::min(timeoutMs, static_cast<int>(kAcceptPause.count()));
  }
  acceptPaused_ = false;
  return timeoutMs;
}

int TTcpReception::HoldBack(int timeoutMs) {
  if (HoldBackReading()) timeoutMs = std::min(timeoutMs, kHoldBackWaitMs);
  // The shorter wait wins: from 1000 ms, a full hand-off gives 5, and a pause with 40 ms left
  // keeps 5.
  return ResumeAccepting(timeoutMs);
}

bool TTcpReception::HoldBackReading() {
  const bool full = HandOffFull();
  // The set is added or removed only when the state changes, not on each call.
  if (full == heldBack_) return full;
  if (full) {
    loop_->Remove(connections_.Handle());
  } else {
    // heldBack_ changes only after this succeeds, so a failed Add leaves the difference that makes
    // the next call try again.
    try {
      loop_->Add(connections_.Handle(), firstTag_ + kConnectionsTag);
    } catch (...) {
      return true;  // still held back; tried again before the next wait
    }
  }
  heldBack_ = full;
  return full;
}

void TTcpReception::MarkReady(std::uint64_t tag) {
  // Tags arrive here without firstTag_: 0 and 1 are the listeners, 2 the connections' set, and
  // higher ones are ignored.
  if (tag == kConnectionsTag) {
    connectionsReady_ = true;
  } else if (tag < listenerReady_.size()) {
    listenerReady_[tag] = true;
  }
}

void TTcpReception::Serve(TDelivery& delivery, const TStopRequest& stop) {
  for (std::size_t i = 0; i < listeners_.size(); ++i) {
    if (listenerReady_[i] && !connections_.AcceptFrom(listeners_[i], reader_, delivery, stop)) {
      // Pauses both listeners, yet the second, if already marked ready, is still served in this
      // pass.
      PauseAccepting();
    }
    listenerReady_[i] = false;
  }
  // Comes after accepting, which may close connections to make room: FindReady asks the set only
  // now, so it names no slot closed there.
  if (connectionsReady_) ReadReady(delivery, stop);
  connectionsReady_ = false;
}

void TTcpReception::ReadReady(TDelivery& delivery, const TStopRequest& stop) {
  const std::size_t count = connections_.FindReady();
  for (std::size_t i = 0; i < count; ++i) {
    // Asked before every read, so the hand-off overfills by one read at most.
    if (stop.Requested() || HandOffFull()) return;
    const std::uint64_t slot = connections_.ReadyAt(i);
    // This tag names no slot and must not be used as an index.
    if (slot == TEpoll::kWakeUpTag) continue;
    connections_.Received(slot);
    if (!reader_.ReadOnce(connections_.Slot(slot), delivery, stop)) connections_.Close(slot);
  }
}
