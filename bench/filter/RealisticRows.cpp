/*
 * Builds made-up syslog rows that depend only on the row count and the seed. One generator is
 * passed by reference through the helpers and each draw moves it on, so adding, removing or
 * reordering a draw changes the rows that follow. Severity is drawn ahead of the texts because the
 * priority number, the severity text and the message must agree. The date alone comes from the row
 * index.
 */
#include "RealisticRows.h"

#include <array>
#include <cstdio>
#include <random>
#include <string>

#include "IdSyslogVocabulary.h"

namespace {

constexpr std::array<const char*, 8> kWords = {"connection", "from",   "user", "session",
                                               "closed",     "opened", "port", "request"};
constexpr std::array<const char*, 6> kPrograms = {"sshd",  "kernel", "cron",
                                                  "nginx", "named",  "systemd"};

// The bounds are cumulative, per thousand: 0.2 % critical, 1.8 % error, 6 % warning, 22 % notice,
// 65 % informational, 5 % debug.
TIdSyslogSeverity Severity(std::mt19937& random) {
  const auto roll = random() % 1000;
  if (roll < 2) return slCritical;
  if (roll < 20) return slError;
  if (roll < 80) return slWarning;
  if (roll < 300) return slNotice;
  if (roll < 950) return slInformational;
  return slDebug;
}

// 20 to 1000 bytes, most near 90, a long tail: about 120 on average.
std::size_t MessageLength(std::mt19937& random) {
  const auto roll = random() % 100;
  if (roll < 90) return 20 + random() % 140;
  if (roll < 98) return 160 + random() % 240;
  return 400 + random() % 601;
}

std::string Message(std::mt19937& random, TIdSyslogSeverity severity) {
  std::string text = kPrograms[random() % kPrograms.size()];
  // Appended piece by piece: g++ 12 at -O3 warns falsely about "[" + string.
  text += '[';
  text += std::to_string(1000 + random() % 30000);
  text += "]: ";
  if (severity <= slError) text += random() % 2 == 0 ? "disk failure on sda " : "error ";
  const std::size_t length = MessageLength(random);
  while (text.size() < length) {
    text += kWords[random() % kWords.size()];
    text += ' ';
    text += std::to_string(random() % 100000);
    text += ' ';
  }
  // Cuts the last word, or with a short length even the opening: "systemd[12345]: " takes 16
  // characters, so a length of 20 leaves only "disk" of the disk text.
  text.resize(length);
  return text;
}

}  // namespace

std::deque<TSyslogRow> RealisticRows(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::deque<TSyslogRow> rows;
  for (std::size_t i = 0; i < count; ++i) {
    const auto host = static_cast<unsigned>(1 + random() % 20);
    const TIdSyslogSeverity severity = Severity(random);
    const auto facility = static_cast<TIdSyslogFacility>(random() % 24);
    char date[32];
    // One second per row: row 3725 gives 2:02:05. The hour stays within 1 to 11, so times start
    // over after 39600 rows.
    std::snprintf(date, sizeof date, "3/5/24 %u:%02u:%02u am",
                  static_cast<unsigned>(1 + (i / 3600) % 11), static_cast<unsigned>((i / 60) % 60),
                  static_cast<unsigned>(i % 60));
    char host_text[16];
    std::snprintf(host_text, sizeof host_text, "host%02u", host);
    TSyslogRow row;
    row.Texts = {date,
                 "192.0.2." + std::to_string(host),
                 host_text,
                 std::to_string(FacilityCode(facility) * 8 + severity),
                 FacilityText(facility),
                 SeverityText(severity),
                 Message(random, severity)};
    rows.push_back(std::move(row));
  }
  return rows;
}
