#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "IdSysLogMessage.h"
#include "IdUDPServer.h"
#include "LossCounts.h"
#include "StreamCounts.h"

class TTcpReception;

// Raised once for every datagram that was read into a message. The handler
// owns none of the objects; the message lives while the handler runs.
using TOnSyslogEvent = std::function<void(TComponent* Sender, TIdSysLogMessage& ASysLogMessage,
                                          TIdSocketHandle& ABinding)>;

// Raised after the messages of one batch of datagrams (at most 64), or of the
// frames of one read of a TCP connection, were raised with OnSyslog, on the
// same thread and after them.
using TSyslogBatchEndEvent = std::function<void(TComponent* Sender)>;

// The syslog receiver: a UDP server on the syslog port that turns every
// datagram into a TIdSysLogMessage and raises OnSyslog with it. A datagram
// whose handling fails anywhere is dropped without a word. Threads as for
// TIdUDPServer: OnSyslog runs on the listener thread with ThreadedEvent True.
//
// Beside its bindings it can also receive over IPv6 (UDP on "::" at the first
// binding's port) and over TCP (on "0.0.0.0", and with IPv6 on "::", at that
// port). Neither ever fails an activation: what kept one from being received
// is kept as IPv6Failure or TcpFailure. Every TCP frame is delivered as a
// datagram would be, with a binding whose sender is the connection's peer.
class TIdSyslogServer : public TIdUDPServer {
 public:
  static constexpr int kSyslogPort = 514;
  static constexpr std::size_t kMaxTcpConnections = 1000;

  explicit TIdSyslogServer(TComponent* owner);
  // Switches off before anything of the receiver goes.
  ~TIdSyslogServer() override;

  const TOnSyslogEvent& OnSyslog() const { return onSyslog_; }
  void SetOnSyslog(TOnSyslogEvent handler) { onSyslog_ = std::move(handler); }
  // Lets an OnSyslog handler gather its work and pass it on once per batch.
  // A failure of the handler counts as one HandlingFailed of the binding.
  const TSyslogBatchEndEvent& OnSyslogBatchEnd() const { return onSyslogBatchEnd_; }
  void SetOnSyslogBatchEnd(TSyslogBatchEndEvent handler) { onSyslogBatchEnd_ = std::move(handler); }

  // Main thread, changed while inactive; both off by default, so that the
  // receiver alone listens on its bindings only.
  bool ReceiveIPv6() const { return receiveIPv6_; }
  void SetReceiveIPv6(bool value) { receiveIPv6_ = value; }
  bool ReceiveTcp() const { return receiveTcp_; }
  void SetReceiveTcp(bool value) { receiveTcp_ = value; }
  // Why IPv6 or TCP is not received in this activation: the failure's
  // message; empty when it is received or was not asked for. A TCP listener
  // on "::" that fails counts for TcpFailure only where IPv6 itself is
  // received (else IPv6Failure says why already). Main thread.
  const std::string& IPv6Failure() const { return ipv6Failure_; }
  const std::string& TcpFailure() const { return tcpFailure_; }
  // TCP counts since the receiver was made, and the connection limit in
  // force: kMaxTcpConnections, or less where the descriptor limit leaves
  // less. Any thread.
  const TStreamCounts& TcpCounts() const { return tcpCounts_; }
  // The losses of every UDP socket, the bindings' and the IPv6 one, summed.
  // Any thread, while the bindings stay as they are.
  TLossCounts UdpLosses() const;
  // The UDP server's report with the IPv6 socket's losses, the TCP counts
  // and limits, and why IPv6 or TCP is not received. Main thread.
  TReceptionReport Report() const override;
  // Asked by the listener thread before it reads TCP connections: while it
  // returns true they are not read, and TCP's flow control holds the senders
  // back. It must answer at once. Set while inactive.
  void SetHandOffFull(std::function<bool()> full) { handOffFull_ = std::move(full); }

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
  // The IPv6 socket and the TCP listeners, as asked for; what fails is kept
  // as IPv6Failure or TcpFailure.
  void OpenFurtherSockets() override;
  void ShutDownFurtherSockets() noexcept override;
  // Closes the IPv6 socket and, once the listener has ended, TCP reception
  // (CloseAtStop).
  void CloseFurtherSockets() noexcept override;
  // The IPv6 socket as a further datagram socket, TCP reception as a source.
  TFurtherSources FurtherSources() override;
  void OpenTcp(int port, const std::string& bindHelperPath);
  // Calls OnSyslog when it is assigned and the message is present.
  virtual void RaiseSyslogEvent(TIdSysLogMessage* ASysLogMessage, TIdSocketHandle& ABinding);

 private:
  TOnSyslogEvent onSyslog_;
  TSyslogBatchEndEvent onSyslogBatchEnd_;
  // One message for every datagram of an activation, made when reception
  // starts: reset and read again rather than made anew, so that a datagram
  // allocates nothing. Handlers see this one object for every message.
  std::unique_ptr<TIdSysLogMessage> message_;
  bool receiveIPv6_ = false;
  bool receiveTcp_ = false;
  std::string ipv6Failure_;
  std::string tcpFailure_;
  TStreamCounts tcpCounts_;
  std::function<bool()> handOffFull_;
  // Kept across activations, like the bindings, so that its losses add up.
  TIdSocketHandle ipv6Socket_;
  std::unique_ptr<TTcpReception> tcp_;  // while TCP is received
};
