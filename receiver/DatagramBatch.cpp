#include "DatagramBatch.h"

#include <cerrno>

TDatagramBatch::TDatagramBatch(std::size_t slotSize) : slotSize_(slotSize) {
  for (std::vector<char>& slot : slots_) slot.resize(slotSize_);
}

std::size_t TDatagramBatch::Receive(int socket) {
  for (std::size_t i = 0; i < kSlots; ++i) {
    parts_[i] = iovec{slots_[i].data(), slotSize_};
    msghdr& header = headers_[i].msg_hdr;
    header.msg_name = &senders_[i];
    header.msg_namelen = sizeof senders_[i];
    header.msg_iov = &parts_[i];
    header.msg_iovlen = 1;
    header.msg_control = nullptr;
    header.msg_controllen = 0;
    header.msg_flags = 0;
  }
  // MSG_TRUNC makes each length the datagram's full length, so a cut one is
  // recognised; MSG_DONTWAIT returns as soon as the socket holds no more.
  const int count = recvmmsg(socket, headers_.data(), kSlots, MSG_TRUNC | MSG_DONTWAIT, nullptr);
  failed_ = count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

bool TDatagramBatch::HasSender(std::size_t index) const {
  return headers_[index].msg_hdr.msg_namelen >= sizeof(sockaddr_in);
}

bool TDatagramBatch::Truncated(std::size_t index) const {
  return (headers_[index].msg_hdr.msg_flags & MSG_TRUNC) != 0 ||
         headers_[index].msg_len > slotSize_;
}
