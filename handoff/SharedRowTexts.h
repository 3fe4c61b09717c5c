#pragma once

#include <cstdint>
#include <string_view>

#include "IdSyslogVocabulary.h"

// Texts that many rows show alike (the vocabulary's facility and severity
// texts), named by a small number so that a row refers to them instead of
// holding a copy. Number 0 names no shared text. Constant; any thread.
using TSharedText = std::uint8_t;

TSharedText SharedFacilityText(TIdSyslogFacility facility);
TSharedText SharedSeverityText(TIdSyslogSeverity severity);
// The text of a number given by the functions above; empty for 0.
std::string_view SharedText(TSharedText text);
