#pragma once

#include <cstddef>
#include <cstdint>

class TDelivery;
class TEpoll;
class TStopRequest;

// What the listener thread waits on and serves, in the manner of an event
// loop's channel: a source puts its descriptors into the listener's set
// (Watch), may hold some of them back before each wait (HoldBack), hears
// which of them the wait found ready (MarkReady), and gets its turn in every
// pass (Serve), in which it hands over a bounded amount, so that a flooded
// source leaves the others their turn.
//
// Threads: made and destroyed on the main thread while no listener uses it;
// Watch runs on the main thread when the listener is made, everything else
// on the listener thread.
class TReceptionSource {
 public:
  // A source tags its descriptors in the listener's set with the first tag
  // it was given plus a number of its own below this.
  static constexpr std::uint64_t kTagsPerSource = std::uint64_t{1} << 32;

  virtual ~TReceptionSource() = default;

  // How many descriptors it watches at most, so that one wait can report
  // every one of them.
  virtual std::size_t MostWatched() const = 0;
  // Puts its descriptors into `loop` under `firstTag` plus its own numbers.
  // Raises when the set cannot take them. `loop` outlives every later call.
  virtual void Watch(TEpoll& loop, std::uint64_t firstTag) = 0;
  // Before every wait: may take out of the set what it cannot serve now and
  // put back what it can again. Returns `timeoutMs`, shortened to when it
  // wants to be asked again at the latest.
  virtual int HoldBack(int timeoutMs) { return timeoutMs; }
  // After a wait: its descriptor of number `tag` (without the first tag) is ready.
  virtual void MarkReady(std::uint64_t tag) = 0;
  // After every wait, time-outs included, before any source is served, and
  // once more when the listener leaves its loop (its sockets shut down but
  // still open): takes what the system counted for it, such as drops.
  virtual void TakeSystemCounts() noexcept {}
  // Its turn in a pass: serves what was marked ready since its last turn,
  // at most a bounded amount, through `delivery`. Asks `stop` between two
  // things it hands over; what it received but a stop kept from being
  // handed over, it counts as lost. A failure of one datagram or frame costs
  // that one only, and is counted; a failure that escapes ends the listener.
  virtual void Serve(TDelivery& delivery, const TStopRequest& stop) = 0;
};
