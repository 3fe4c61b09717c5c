#pragma once

#include <mutex>

// The listener's stop request: its stop flag and its end flag, under a lock
// of their own. Made with the stop flag set; the listener clears it as it
// starts. A source asks it between two things it hands over, so that a stop
// waits for one datagram or frame at most. Any thread.
class TStopRequest {
 public:
  bool Requested() const;
  // Sets both flags, for good.
  void Request();
  // Clears the stop flag; the end flag stays as it is.
  void Clear();

 private:
  mutable std::mutex lock_;
  bool stopped_ = true;
  bool terminated_ = false;
};
