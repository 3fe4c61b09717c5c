/*
 * Numbers the facility and severity texts in one table, so that a small integer can stand for a
 * text. The two functions that give numbers and the table's filling share the same constants, and
 * must change together.
 */
#include "SharedRowTexts.h"

#include <array>

namespace {

constexpr int kFacilities = sfLocalUseSeven + 1;
constexpr int kSeverities = slDebug + 1;
// 0 is none; then every facility, the unknown facility, every severity and
// the unknown severity.
constexpr int kFirstFacility = 1;
constexpr int kUnknownFacility = kFirstFacility + kFacilities;
constexpr int kFirstSeverity = kUnknownFacility + 1;
constexpr int kUnknownSeverity = kFirstSeverity + kSeverities;
constexpr int kCount = kUnknownSeverity + 1;

std::array<std::string_view, kCount> MakeTable() {
  std::array<std::string_view, kCount> table{};
  // The bound is inclusive: the extra step stores the text for a value past the last facility at
  // kUnknownFacility.
  for (int i = 0; i <= kFacilities; ++i) {
    table[static_cast<std::size_t>(kFirstFacility + i)] =
        FacilityText(static_cast<TIdSyslogFacility>(i));
  }
  for (int i = 0; i <= kSeverities; ++i) {
    table[static_cast<std::size_t>(kFirstSeverity + i)] =
        SeverityText(static_cast<TIdSyslogSeverity>(i));
  }
  return table;
}

const std::array<std::string_view, kCount>& Table() {
  // Built on the first call, which the language makes safe between threads; afterwards it is only
  // read.
  static const std::array<std::string_view, kCount> table = MakeTable();
  return table;
}

}  // namespace

TSharedText SharedFacilityText(TIdSyslogFacility facility) {
  // Values past the last facility share the unknown number.
  const int index = facility < kFacilities ? facility : kFacilities;
  return static_cast<TSharedText>(kFirstFacility + index);
}

TSharedText SharedSeverityText(TIdSyslogSeverity severity) {
  const int index = severity < kSeverities ? severity : kSeverities;
  return static_cast<TSharedText>(kFirstSeverity + index);
}

std::string_view SharedText(TSharedText text) { return text < kCount ? Table()[text] : ""; }
