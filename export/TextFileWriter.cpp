#include "TextFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {
// Large enough that a list of 100,000 rows takes a few hundred system calls.
constexpr std::size_t kBufferSize = 64 * 1024;
}  // namespace

TTextFileWriter::TTextFileWriter() { buffer_.reserve(kBufferSize); }

TTextFileWriter::~TTextFileWriter() {
  if (IsOpen()) Close();
}

bool TTextFileWriter::Create(const std::string& path) {
  if (IsOpen()) Close();
  error_ = 0;
  buffer_.clear();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) error_ = errno;
  return fd_ >= 0;
}

void TTextFileWriter::Write(std::string_view bytes) {
  if (!IsOpen()) {
    Fail(EBADF);
    return;
  }
  if (error_ != 0) return;
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferSize) Flush();
}

void TTextFileWriter::Flush() {
  const char* data = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0 && error_ == 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno != EINTR) Fail(errno);
      continue;
    }
    if (written == 0) {
      Fail(EIO);  // no progress and no reason: never spin on it
      break;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  buffer_.clear();
}

bool TTextFileWriter::Close() {
  if (!IsOpen()) return false;
  Flush();
  // The descriptor is released whatever close reports; retrying would be wrong.
  if (::close(fd_) != 0) Fail(errno);
  fd_ = -1;
  return error_ == 0;
}

void TTextFileWriter::Fail(int error) {
  if (error_ == 0) error_ = error;
}
