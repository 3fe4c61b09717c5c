/*
 * Turns changes of the switch into single calls of the virtual StartReceiving and StopReceiving.
 */
#include "IdUDPBase.h"

TIdUDPBase::TIdUDPBase(TComponent* owner) : TComponent(owner) {}

void TIdUDPBase::SetActive(bool value) {
  if (loading_) {
    recordedActive_ = value;
    return;
  }
  if (value == IsActive()) return;
  if (value) {
    StartReceiving();
  } else {
    StopReceiving();
  }
}

void TIdUDPBase::SetBroadcastEnabled(bool value) {
  if (value == broadcastEnabled_) return;
  broadcastEnabled_ = value;
  if (IsActive()) BroadcastEnabledChanged();
}

void TIdUDPBase::Loaded() {
  loading_ = false;
  const bool active = recordedActive_;
  // Cleared first because IsActive reads it: left true, SetActive(true) would see no change and
  // return without starting.
  recordedActive_ = false;
  if (active) SetActive(true);
}
