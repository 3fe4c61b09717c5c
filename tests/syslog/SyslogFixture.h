#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "IdSysLogMessage.h"
#include "LocalHostAddress.h"

// A clock standing still at a chosen local date and time.
class FixedClock : public Clock {
 public:
  TDateTime Now() const override { return now; }
  void Set(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    now = EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
  }
  TDateTime now = 0;
};

// Every message of a test reads `clock` and gets "10.1.2.3" as default host.
class SyslogFixture : public ::testing::Test {
 protected:
  static constexpr const char* kDefaultHost = "10.1.2.3";
  static constexpr const char* kSender = "192.0.2.7";

  void SetUp() override {
    clock.Set(2023, 6, 15, 12, 34, 56);
    TIdSysLogMessage::SetClock(&clock);
    ResetLocalHostAddress([] { return std::string(kDefaultHost); });
    message = std::make_unique<TIdSysLogMessage>(nullptr);
  }
  void TearDown() override {
    message.reset();
    TIdSysLogMessage::SetClock(nullptr);
    ResetLocalHostAddress();
  }

  // A message that has read `datagram` from a stream holding exactly its bytes.
  void Receive(const std::string& datagram) {
    TMemoryStream stream;
    stream.Write(datagram.data(), datagram.size());
    stream.SetPosition(0);
    message->ReadDatagram(stream, static_cast<std::int64_t>(datagram.size()), kSender);
  }

  FixedClock clock;
  std::unique_ptr<TIdSysLogMessage> message;
};
