#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <string>

#include "IdSyslogVocabulary.h"
#include "LocalClock.h"
#include "ReceivedRows.h"

// This machine's host name without its domain, as the senders write it.
inline std::string ShortHostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  const std::string host(name);
  return host.substr(0, host.find('.'));
}

// A word that no other test's message holds.
inline std::string UniqueToken(const std::string& prefix) {
  static std::mt19937 random{std::random_device{}()};
  return prefix + std::to_string(getpid()) + "x" + std::to_string(random() % 1000000);
}

// The start of the second that `time` falls in.
inline TDateTime StartOfSecond(TDateTime time) { return std::floor(time * 86400.0) / 86400.0; }

// `time` in whole milliseconds: the sender's stamp and the local clock reach
// the same millisecond by different arithmetic, so they may differ in the
// last bit.
inline long long Milliseconds(TDateTime time) { return std::llround(time * 86400000.0); }

struct ExpectedRow {
  int pri;
  std::string hostname;
  std::string text;
  std::string peer = "127.0.0.1";
};

// The row's seven texts and the message's time, sent between `before` and
// `after` and stamped to the second.
inline void ExpectRow(const ReceivedRow& received, const ExpectedRow& expected, TDateTime before,
                      TDateTime after) {
  const auto& texts = received.row.Texts;
  EXPECT_EQ(texts[1], expected.peer);
  // RFC 5424 senders may write the name with its domain.
  EXPECT_TRUE(texts[2] == expected.hostname || texts[2].starts_with(expected.hostname + "."))
      << texts[2];
  EXPECT_EQ(texts[3], std::to_string(expected.pri));
  const auto pri = static_cast<std::uint16_t>(expected.pri);
  EXPECT_EQ(texts[4], FacilityText(FacilityFromCode(static_cast<std::uint16_t>(pri / 8))));
  EXPECT_EQ(texts[5], SeverityText(SeverityFromCode(static_cast<std::uint16_t>(pri % 8))));
  EXPECT_EQ(texts[6], expected.text);
  EXPECT_GE(Milliseconds(received.messageTime), Milliseconds(StartOfSecond(before)));
  EXPECT_LE(Milliseconds(received.messageTime), Milliseconds(after));
}
