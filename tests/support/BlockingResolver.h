#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

// A host-name resolver that hangs like one asking a dead DNS server: it
// answers `address` only when released, or after `limit` so that a broken
// test ends. Shared, because the lookup thread may outlive the test.
class BlockingResolver {
 public:
  explicit BlockingResolver(std::string address,
                            std::chrono::seconds limit = std::chrono::seconds(5))
      : address_(std::move(address)), limit_(limit) {}

  std::string Answer() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit_, [this] { return released_; });
    returned_ = true;
    return address_;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  bool Returned() {
    std::lock_guard lock(mutex_);
    return returned_;
  }

 private:
  const std::string address_;
  const std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  bool returned_ = false;
};
