#pragma once

#include <optional>
#include <string_view>

#include "IdSyslogVocabulary.h"

// The severity whose SeverityText is `text` exactly, or none. Quick: most
// texts are told apart by their first byte. Safe to call from any thread.
std::optional<TIdSyslogSeverity> SeverityFromText(std::string_view text);
