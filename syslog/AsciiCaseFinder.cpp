#include "AsciiCaseFinder.h"

namespace {

constexpr unsigned char Lower(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

}  // namespace

TAsciiCaseFinder::TAsciiCaseFinder(std::string_view needle) : needle_(needle) {
  for (char& c : needle_) c = static_cast<char>(Lower(static_cast<unsigned char>(c)));
  skip_.fill(needle_.size());
  // The last byte is left out: a window ending in it must still move on.
  for (std::size_t i = 0; i + 1 < needle_.size(); ++i) {
    const auto byte = static_cast<unsigned char>(needle_[i]);
    const std::size_t distance = needle_.size() - 1 - i;
    skip_[byte] = distance;
    if (byte >= 'a' && byte <= 'z') skip_[byte - ('a' - 'A')] = distance;
  }
}

bool TAsciiCaseFinder::In(std::string_view text) const {
  const std::size_t length = needle_.size();
  if (length == 0) return true;
  if (text.size() < length) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto* needle = reinterpret_cast<const unsigned char*>(needle_.data());
  const unsigned char last = needle[length - 1];
  for (std::size_t at = 0; at + length <= text.size();) {
    const unsigned char end = bytes[at + length - 1];
    if (Lower(end) == last) {
      std::size_t i = 0;
      while (i + 1 < length && Lower(bytes[at + i]) == needle[i]) ++i;
      if (i + 1 == length) return true;
    }
    at += skip_[end];
  }
  return false;
}
