#include "IdSysLogServer.h"

#include <memory>

#include "LocalHostAddress.h"

TIdSyslogServer::TIdSyslogServer(TComponent* owner) : TIdUDPServer(owner) {
  SetDefaultPort(kSyslogPort);
  // The default host name of a message is looked up once per process, in the
  // background: a hanging resolver must hold up neither the window nor reception.
  StartLocalHostAddressLookup();
}

// The listener calls the overridden HandleDatagram, so it must end while this
// part of the object still exists.
TIdSyslogServer::~TIdSyslogServer() { SetActive(false); }

void TIdSyslogServer::HandleDatagram(TStream& AData, TIdSocketHandle& ABinding) {
  TIdUDPServer::HandleDatagram(AData, ABinding);
  message_->Reset();
  message_->ReadDatagram(AData, AData.Size(), ABinding.SenderIP());
  RaiseSyslogEvent(message_.get(), ABinding);
}

void TIdSyslogServer::HandleBatchEnd() {
  if (onSyslogBatchEnd_) onSyslogBatchEnd_(this);
}

void TIdSyslogServer::StartReceiving() {
  if (ReceivingBinding() != nullptr) return;
  // Made here, on the thread that switches on, since joining the owner's
  // components from the listener would use the owner from two threads.
  message_ = std::make_unique<TIdSysLogMessage>(this);
  try {
    TIdUDPServer::StartReceiving();
  } catch (...) {
    // A failure after the listener started (a refused broadcast permission)
    // leaves reception on, and the listener using the message.
    if (ReceivingBinding() == nullptr) message_.reset();
    throw;
  }
}

void TIdSyslogServer::StopReceiving() {
  TIdUDPServer::StopReceiving();
  // The listener has ended: nothing uses the message any more.
  message_.reset();
}

void TIdSyslogServer::RaiseSyslogEvent(TIdSysLogMessage* ASysLogMessage,
                                       TIdSocketHandle& ABinding) {
  if (onSyslog_ && ASysLogMessage != nullptr) onSyslog_(this, *ASysLogMessage, ABinding);
}

TLossCounts TIdSyslogServer::UdpLosses() const { return SumLosses(Bindings()); }
