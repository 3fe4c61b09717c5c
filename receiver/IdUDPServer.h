#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "ByteStream.h"
#include "Component.h"
#include "HandlerDelivery.h"
#include "IdSocketHandle.h"
#include "IdUDPBase.h"
#include "ReceptionReport.h"

class TReceptionSource;

// Raised for every datagram before anything else is done with it. `AData`
// holds the datagram (size = received length, position 0) during the call,
// `ABinding` is the binding that received it. Neither is owned by the handler.
using TUDPReadEvent =
    std::function<void(TComponent* Sender, TStream& AData, TIdSocketHandle& ABinding)>;

// A UDP server: bindings that are opened and bound at activation and one
// listener thread that delivers every datagram to HandleDatagram.
//
// Threads: Active, Bindings and every setting belong to the main thread and are
// changed only while inactive (handlers included: switching off from inside a
// handler would wait for itself). HandleDatagram and the handlers run where
// THandlerDelivery says: on the listener thread with ThreadedEvent True. Its
// ReceivingBinding is the first binding from activation on, then the binding
// of the datagram in hand; none while inactive.
class TIdUDPServer : public TIdUDPBase, public THandlerDelivery {
 public:
  // More bindings are refused at activation.
  static constexpr std::size_t kMaxBindings = 64;

  explicit TIdUDPServer(TComponent* owner);
  // Switches off, then destroys the bindings.
  ~TIdUDPServer() override;

  TIdSocketHandles& Bindings() { return bindings_; }
  const TIdSocketHandles& Bindings() const { return bindings_; }
  // The port that new bindings start with.
  int DefaultPort() const { return bindings_.DefaultPort(); }
  void SetDefaultPort(int port) { bindings_.SetDefaultPort(port); }

  const TUDPReadEvent& OnUDPRead() const { return onUDPRead_; }
  void SetOnUDPRead(TUDPReadEvent handler) { onUDPRead_ = std::move(handler); }

  // What reception lost, met and was given, now: here the bindings' losses,
  // their granted buffers and the group to join for the first binding's
  // bind helper (the installed one without a binding). Main thread, or any
  // while the bindings stay as they are.
  virtual TReceptionReport Report() const;

 protected:
  const char* ClassName() const override { return "TIdUDPServer"; }

  // Requests the listener's stop, shuts the sockets down, waits for the
  // listener without a time limit (serving MainThreadQueue when on the main
  // thread), then closes the sockets.
  void StopReceiving() override;
  // True while the receiving binding is set and its socket open.
  bool IsActive() const override;
  // Opens and binds every binding in order (adding one when there is none) and
  // starts the listener, then applies BroadcastEnabled. A failure before the
  // listener runs closes what it opened and raises; the server stays
  // inactive; so do more than 64 bindings (EIdStackSetSizeExceeded). A
  // refused broadcast permission raises with the server active.
  void StartReceiving() override;
  void BroadcastEnabledChanged() override;

  // Once per datagram (and per frame of a further stream source), on the
  // delivering thread. Raises OnUDPRead.
  void HandleDatagram(TStream& AData, TIdSocketHandle& ABinding) override;
  // After the datagrams of one receive (at most 64) were handed to
  // HandleDatagram, also when a stop cut them short: on the thread and in the
  // order of HandleDatagram, so work gathered per datagram can be passed on
  // at once. A failure counts as one HandlingFailed of the binding. Does
  // nothing here.
  void HandleBatchEnd() override;

  // What a descendant has the listener serve beside the bindings, in this
  // order after them.
  struct TFurtherSources {
    // Open datagram sockets, each served as a binding is.
    std::vector<TIdSocketHandle*> datagramSockets;
    // Sources of its own, which outlive the listener.
    std::vector<TReceptionSource*> sources;
  };
  // Opens sockets beside the bindings, once those are bound (so their ports
  // are known) and before the listener starts; a failure here must not
  // raise: it cannot fail the activation. None here.
  virtual void OpenFurtherSockets() {}
  // Wakes what waits on the further sockets and sources; at switching off,
  // before the listener has ended. Closed by CloseFurtherSockets once it has.
  virtual void ShutDownFurtherSockets() noexcept {}
  virtual void CloseFurtherSockets() noexcept {}
  // The further sockets open now and the further sources; asked when the
  // listener is made.
  virtual TFurtherSources FurtherSources() { return {}; }

 private:
  struct TReceiving;
  void OpenBindings();
  void CloseBindings() noexcept;
  void StartListener();

  TIdSocketHandles bindings_;
  TUDPReadEvent onUDPRead_;
  std::unique_ptr<TReceiving> receiving_;  // while active
};
