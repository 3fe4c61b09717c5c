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
  if (message_) {
    message_->Reset();
  } else {
    message_ = std::make_unique<TIdSysLogMessage>(this);
  }
  message_->ReadDatagram(AData, AData.Size(), ABinding.SenderIP());
  RaiseSyslogEvent(message_.get(), ABinding);
}

void TIdSyslogServer::DatagramsDelivered() {
  if (onSyslogBatchEnd_) onSyslogBatchEnd_(this);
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
