#pragma once

#include "Component.h"

// The settings that every UDP component shares, and the switch that turns
// reception on and off. Descendants supply the receiving. Main thread only.
class TIdUDPBase : public TComponent {
 public:
  static constexpr int kDefaultBufferSize = 8192;

  explicit TIdUDPBase(TComponent* owner);

  // Reception on or off (IsActive). Setting the value it reads does nothing;
  // True starts receiving and may raise the activation's failure, after which
  // it reads False again (unless only the broadcast permission failed). While
  // loading, the value is only recorded and applied by Loaded().
  bool Active() const { return IsActive(); }
  void SetActive(bool value);

  // Size of the datagram buffer, and so the largest datagram delivered; taken
  // at activation.
  int BufferSize() const { return bufferSize_; }
  void SetBufferSize(int value) { bufferSize_ = value; }

  // Broadcast permission of the sockets; applied at once while active.
  bool BroadcastEnabled() const { return broadcastEnabled_; }
  void SetBroadcastEnabled(bool value);

  // Settings are being restored: SetActive only records its value until Loaded.
  void BeginLoading() { loading_ = true; }
  void Loaded();

 protected:
  const char* ClassName() const override { return "TIdUDPBase"; }

  virtual void StopReceiving() {}
  // True while a value recorded during loading is True.
  virtual bool IsActive() const { return recordedActive_; }
  virtual void StartReceiving() {}
  // Gives the sockets the current broadcast permission.
  virtual void BroadcastEnabledChanged() {}

 private:
  int bufferSize_ = kDefaultBufferSize;
  bool broadcastEnabled_ = false;
  bool loading_ = false;
  bool recordedActive_ = false;
};
