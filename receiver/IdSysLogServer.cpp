#include "IdSysLogServer.h"

#include <sys/socket.h>

#include <exception>
#include <memory>

#include "DescriptorLimit.h"
#include "LocalHostAddress.h"
#include "TcpReception.h"

namespace {

// The message of what `open` raised; empty when it succeeded.
template <typename Open>
std::string FailureOf(const Open& open) {
  try {
    open();
    return {};
  } catch (const std::exception& failure) {
    return failure.what();
  }
}

}  // namespace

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

TLossCounts TIdSyslogServer::UdpLosses() const {
  TLossCounts sums = SumLosses(Bindings());
  sums += ipv6Socket_.Losses().Counts();
  return sums;
}

TReceptionReport TIdSyslogServer::Report() const {
  TReceptionReport report = TIdUDPServer::Report();
  report.datagramLosses = UdpLosses();
  report.tcpAsked = receiveTcp_;
  report.tcp = TcpReportOf(tcpCounts_, kMaxTcpConnections);
  report.ipv6Failure = ipv6Failure_;
  report.tcpFailure = tcpFailure_;
  return report;
}

void TIdSyslogServer::OpenFurtherSockets() {
  ipv6Failure_.clear();
  tcpFailure_.clear();
  const TIdSocketHandle& first = Bindings().Items(0);
  if (receiveIPv6_) {
    ipv6Failure_ = FailureOf([&] {
      ipv6Socket_.SetFamily(AF_INET6);
      ipv6Socket_.SetIP("::");
      ipv6Socket_.SetPort(first.Port());
      ipv6Socket_.SetBindHelperPath(first.BindHelperPath());
      ipv6Socket_.AllocateSocket();
      ipv6Socket_.Bind();
    });
    if (!ipv6Failure_.empty()) ipv6Socket_.CloseSocket();
  }
  if (receiveTcp_) OpenTcp(first.Port(), first.BindHelperPath());
}

void TIdSyslogServer::OpenTcp(int port, const std::string& bindHelperPath) {
  tcpFailure_ = FailureOf([&] {
    tcp_ = std::make_unique<TTcpReception>(kMaxTcpConnections, tcpCounts_, handOffFull_);
  });
  if (!tcp_) return;
  tcpFailure_ = FailureOf([&] { tcp_->Open(AF_INET, port, bindHelperPath); });
  if (receiveIPv6_) {
    const std::string failure = FailureOf([&] { tcp_->Open(AF_INET6, port, bindHelperPath); });
    // Where IPv6 is not received at all, its own failure says why.
    if (tcpFailure_.empty() && ipv6Failure_.empty()) tcpFailure_ = failure;
  }
  if (!tcp_->Listening()) {
    tcp_.reset();
    return;
  }
  RaiseDescriptorLimitFor(kMaxTcpConnections);
  // Where the hard limit leaves less, fewer connections, so that the window
  // still has descriptors for a file, a dialog or a notification.
  const std::size_t limit = ConnectionsWithinDescriptorLimit(kMaxTcpConnections);
  tcp_->LowerConnectionLimit(limit);
  tcpCounts_.SetLimits(limit, DescriptorLimit());
}

void TIdSyslogServer::ShutDownFurtherSockets() noexcept {
  ipv6Socket_.ShutDownSocket();
  if (tcp_) tcp_->ShutDown();
}

void TIdSyslogServer::CloseFurtherSockets() noexcept {
  ipv6Socket_.CloseSocket();
  // The listener has ended: what the connections still hold is read and counted.
  if (tcp_) tcp_->CloseAtStop();
  tcp_.reset();
}

TIdUDPServer::TFurtherSources TIdSyslogServer::FurtherSources() {
  TFurtherSources further;
  if (ipv6Socket_.SocketOpen()) further.datagramSockets.push_back(&ipv6Socket_);
  if (tcp_) further.sources.push_back(tcp_.get());
  return further;
}
