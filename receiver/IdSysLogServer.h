#pragma once

#include <functional>
#include <memory>

#include "IdSysLogMessage.h"
#include "IdUDPServer.h"

// Raised once for every datagram that was read into a message. The handler
// owns none of the objects; the message lives while the handler runs.
using TOnSyslogEvent = std::function<void(TComponent* Sender, TIdSysLogMessage& ASysLogMessage,
                                          TIdSocketHandle& ABinding)>;

// Raised after the messages of one batch of datagrams (at most 64) were raised
// with OnSyslog, on the same thread and after them.
using TSyslogBatchEndEvent = std::function<void(TComponent* Sender)>;

// The syslog receiver: a UDP server on the syslog port that turns every
// datagram into a TIdSysLogMessage and raises OnSyslog with it. A datagram
// whose handling fails anywhere is dropped without a word. Threads as for
// TIdUDPServer: OnSyslog runs on the listener thread with ThreadedEvent True.
class TIdSyslogServer : public TIdUDPServer {
 public:
  static constexpr int kSyslogPort = 514;

  explicit TIdSyslogServer(TComponent* owner);
  // Switches off before anything of the receiver goes.
  ~TIdSyslogServer() override;

  const TOnSyslogEvent& OnSyslog() const { return onSyslog_; }
  void SetOnSyslog(TOnSyslogEvent handler) { onSyslog_ = std::move(handler); }
  // Lets an OnSyslog handler gather its work and pass it on once per batch.
  // A failure of the handler counts as one HandlingFailed of the binding.
  const TSyslogBatchEndEvent& OnSyslogBatchEnd() const { return onSyslogBatchEnd_; }
  void SetOnSyslogBatchEnd(TSyslogBatchEndEvent handler) { onSyslogBatchEnd_ = std::move(handler); }

 protected:
  const char* ClassName() const override { return "TIdSyslogServer"; }

  // OnUDPRead, then the message owned by the receiver, reset to the fields of
  // a new one and read from the whole datagram (from the stream's current
  // position) with the binding's SenderIP, then RaiseSyslogEvent.
  void HandleDatagram(TStream& AData, TIdSocketHandle& ABinding) override;
  // Raises OnSyslogBatchEnd when it is assigned.
  void HandleBatchEnd() override;
  // Makes the message, then switches on; a failure destroys it again.
  void StartReceiving() override;
  // Switches off, then destroys the message.
  void StopReceiving() override;
  // Calls OnSyslog when it is assigned and the message is present.
  virtual void RaiseSyslogEvent(TIdSysLogMessage* ASysLogMessage, TIdSocketHandle& ABinding);

 private:
  TOnSyslogEvent onSyslog_;
  TSyslogBatchEndEvent onSyslogBatchEnd_;
  // One message for every datagram of an activation, made when reception
  // starts: reset and read again rather than made anew, so that a datagram
  // allocates nothing. Handlers see this one object for every message.
  std::unique_ptr<TIdSysLogMessage> message_;
};
