#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The listener's receive slots: up to kSlots datagrams taken off a socket with
// one system call, each into a slot of its own. Everything is allocated once,
// so receiving allocates nothing. Listener thread only.
class TDatagramBatch {
 public:
  static constexpr std::size_t kSlots = 64;

  // Each slot holds `slotSize` bytes; a longer datagram is reported truncated.
  explicit TDatagramBatch(std::size_t slotSize);
  TDatagramBatch(const TDatagramBatch&) = delete;
  TDatagramBatch& operator=(const TDatagramBatch&) = delete;

  // Takes the datagrams waiting on `socket`, at most kSlots, without
  // blocking. Returns how many: 0 when none waits or the call failed, which
  // Failed() then tells.
  std::size_t Receive(int socket);
  // The last Receive failed for another reason than that nothing waited.
  bool Failed() const { return failed_; }

  // Of the datagram `index` (< the last Receive's count):
  // false for the empty entry that a shut-down socket yields.
  bool HasSender(std::size_t index) const;
  // An IPv4 or IPv6 address, as the socket's family gives.
  const sockaddr& Sender(std::size_t index) const {
    return reinterpret_cast<const sockaddr&>(senders_[index]);
  }
  // Longer than the slot, so its bytes are incomplete.
  bool Truncated(std::size_t index) const;
  // The bytes of a datagram not Truncated and their count; valid until the
  // next Receive.
  const char* Bytes(std::size_t index) const { return slots_[index].data(); }
  std::size_t Length(std::size_t index) const { return headers_[index].msg_len; }

 private:
  std::size_t slotSize_;
  std::array<std::vector<char>, kSlots> slots_;
  std::array<mmsghdr, kSlots> headers_{};
  std::array<iovec, kSlots> parts_{};
  std::array<sockaddr_in6, kSlots> senders_{};  // holds a sockaddr_in too
  bool failed_ = false;
};
