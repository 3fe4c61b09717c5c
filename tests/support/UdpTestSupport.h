#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ByteStream.h"
#include "IdSocketHandle.h"

// A UDP socket on a loopback address with a port of its own, to send test
// datagrams to 127.0.0.1.
class UdpSender {
 public:
  explicit UdpSender(const char* ip = "127.0.0.1");
  ~UdpSender();
  UdpSender(const UdpSender&) = delete;
  UdpSender& operator=(const UdpSender&) = delete;

  const std::string& IP() const { return ip_; }
  int Port() const { return port_; }
  void Send(int port, const std::string& bytes) const;

 private:
  int socket_;
  std::string ip_;
  int port_ = 0;
};

// What a handler saw of one datagram, copied while it ran.
struct Delivery {
  std::string bytes;
  std::int64_t position = 0;
  std::string senderIP;
  int senderPort = 0;
  const void* binding = nullptr;
  std::thread::id thread;
};

// Copies the whole datagram, the stream's position and the binding's sender.
Delivery Record(TStream& data, const TIdSocketHandle& binding);

// Records made by a handler on any thread, with a bounded wait for them.
template <typename Entry>
class EventLog {
 public:
  void Add(Entry entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
    added_.notify_all();
  }
  // Waits until at least `count` entries are recorded; false after `timeout`.
  bool WaitForCount(std::size_t count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return added_.wait_for(lock, timeout, [&] { return entries_.size() >= count; });
  }
  std::vector<Entry> Snapshot() {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<Entry> entries_;
};

using DeliveryLog = EventLog<Delivery>;

// A flag set on one thread and awaited with a bound on another.
class Signal {
 public:
  void Set();
  bool WaitFor(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  std::mutex mutex_;
  std::condition_variable set_;
  bool isSet_ = false;
};
