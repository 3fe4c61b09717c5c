#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "IdSocketHandle.h"
#include "ReceptionSource.h"
#include "StreamCounts.h"
#include "TcpConnections.h"
#include "TcpFrameReader.h"

class TEpoll;

// TCP reception of one activation, a source of the listener: a listener per
// address family, the connections they accept, and the reading of those,
// held back while the hand-off is full.
//
// Threads: made, opened, shut down and destroyed on the main thread, opened
// before the listener thread starts and closed and destroyed after it
// ended; the source's calls as TReceptionSource says.
class TTcpReception final : public TReceptionSource {
 public:
  // How long the listeners are not watched when no descriptor is left for a
  // newcomer, unless a connection closes sooner.
  static constexpr std::chrono::milliseconds kAcceptPause{100};
  // The wait while reading is held back, so that it resumes soon after the
  // hand-off has room again.
  static constexpr int kHoldBackWaitMs = 5;

  // `handOffFull` is asked before connections are read; it must outlive this.
  // Raises EIdSocketError when the system gives no epoll set.
  TTcpReception(std::size_t maxConnections, TStreamCounts& counts,
                const std::function<bool()>& handOffFull);
  // Closes every connection and the listeners.
  ~TTcpReception() override;
  TTcpReception(const TTcpReception&) = delete;
  TTcpReception& operator=(const TTcpReception&) = delete;

  // Opens the listener of `family` (AF_INET on "0.0.0.0", AF_INET6 on "::")
  // at `port`. Raises the failure as a binding would; that listener then
  // stays closed.
  void Open(int family, int port, const std::string& bindHelperPath);
  // True while a listener is open.
  bool Listening() const;
  // Stops accepting, at switching off; what waits is closed with the rest.
  void ShutDown() noexcept;
  // Once the listener thread has ended at switching off: reads what the
  // system still holds for the connections, within TTcpStopReader's bounds,
  // counts its frames as lost (BufferedAtStop), then closes them, so that a
  // sender whose every byte was read sees an orderly end, not a reset.
  void CloseAtStop() noexcept;
  // At most `limit` connections at once, below the one it was made with.
  // Before the listener thread starts.
  void LowerConnectionLimit(std::size_t limit);

  // Its two listeners and the connections' own set.
  std::size_t MostWatched() const override { return 3; }
  void Watch(TEpoll& loop, std::uint64_t firstTag) override;
  // Asks whether the hand-off is full; while it is, the connections are not
  // watched, so that their readiness does not end the wait, and the wait is
  // kHoldBackWaitMs at most. Watches the listeners again once their pause
  // ended (kAcceptPause passed, or a connection closed), and shortens the
  // wait to what is left of the pause.
  int HoldBack(int timeoutMs) override;
  void MarkReady(std::uint64_t tag) override;
  // Accepts at the listeners found ready, up to TTcpConnections'
  // kAcceptsPerPass each, then, unless the hand-off is full, reads each
  // connection found ready once, up to kReadyPerPass.
  void Serve(TDelivery& delivery, const TStopRequest& stop) override;

 private:
  // Its own numbers of its descriptors: the listeners 0 and 1, then the set.
  static constexpr std::uint64_t kConnectionsTag = 2;
  bool HandOffFull() const { return handOffFull_ && handOffFull_(); }
  // True while the connections are held back.
  bool HoldBackReading();
  int ResumeAccepting(int timeoutMs);
  void ReadReady(TDelivery& delivery, const TStopRequest& stop);
  // The listeners stay ready while no descriptor is left, so they are not
  // watched, lest the wait return at once for ever.
  void PauseAccepting() noexcept;
  void WatchListeners(TEpoll& loop);

  std::array<TIdSocketHandle, 2> listeners_;  // IPv4, IPv6
  std::array<bool, 2> listenerReady_{};
  TTcpConnections connections_;
  TTcpFrameReader reader_;
  TStreamCounts& counts_;
  const std::function<bool()>& handOffFull_;
  TEpoll* loop_ = nullptr;
  std::uint64_t firstTag_ = 0;
  bool connectionsReady_ = false;
  bool heldBack_ = false;
  bool acceptPaused_ = false;
  std::chrono::steady_clock::time_point pauseEnd_;
  std::uint64_t closingsAtPause_ = 0;
};
