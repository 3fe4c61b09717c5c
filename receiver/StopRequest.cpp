/*
 * One lock guards both flags; since Clear lowers only stopped_, a Request made before the listener
 * starts still holds through terminated_.
 */
#include "StopRequest.h"

bool TStopRequest::Requested() const {
  std::lock_guard guard(lock_);
  return stopped_ || terminated_;
}

void TStopRequest::Request() {
  std::lock_guard guard(lock_);
  stopped_ = true;
  terminated_ = true;
}

void TStopRequest::Clear() {
  std::lock_guard guard(lock_);
  stopped_ = false;
}
