#pragma once

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "IdSysLogServer.h"
#include "StreamTestSupport.h"
#include "UdpTestSupport.h"
#include "WaitUntil.h"

// What OnSyslog saw of one message, copied while it ran.
struct Received {
  std::string text;  // the message's MSG part
  std::string senderIP;
  int senderPort = 0;
  std::string senderAddress;  // of the message
  const TIdSocketHandle* binding = nullptr;
};

// A receiver with one binding on 127.0.0.1 at a port that is free for UDP
// and TCP on IPv4 and IPv6, recording every message; a handler that raises
// for the text "fail". TCP and IPv6 as the test asks.
class RecordingReceiver {
 public:
  RecordingReceiver(bool ipv6, bool tcp) {
    server.SetThreadedEvent(true);
    server.SetReceiveIPv6(ipv6);
    server.SetReceiveTcp(tcp);
    TIdSocketHandle& local = server.Bindings().Add();
    local.SetIP("127.0.0.1");
    local.SetPort(FreeDualPort());
    server.SetOnSyslog([this](TComponent*, TIdSysLogMessage& message, TIdSocketHandle& binding) {
      const std::string text = message.Msg().Text();
      log.Add(Received{text, binding.SenderIP(), binding.SenderPort(), message.SenderAddress(),
                       &binding});
      if (text == "fail") throw std::runtime_error("handler failed");
    });
    server.SetOnSyslogBatchEnd([this](TComponent*) { batchEnds.fetch_add(1); });
    server.SetHandOffFull([this] { return handOffFull.load(); });
  }
  ~RecordingReceiver() { server.SetActive(false); }

  int Port() { return server.Bindings().Items(0).Port(); }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const Received& entry : log.Snapshot()) texts.push_back(entry.text);
    return texts;
  }

  EventLog<Received> log;
  std::atomic<std::uint64_t> batchEnds{0};
  std::atomic<bool> handOffFull{false};
  TIdSyslogServer server{nullptr};
};
