/*
 * Guesses one severity from the leading bytes, then lets a single full comparison accept or reject
 * it.
 */
#include "SeverityFromText.h"

std::optional<TIdSyslogSeverity> SeverityFromText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The texts start with distinct letters but for "Emergency" and "Error".
  TIdSyslogSeverity candidate = slDebug;
  switch (text.front()) {
    case 'E':
      candidate = text.size() > 1 && text[1] == 'm' ? slEmergency : slError;
      break;
    case 'A':
      candidate = slAlert;
      break;
    case 'C':
      candidate = slCritical;
      break;
    case 'W':
      candidate = slWarning;
      break;
    case 'N':
      candidate = slNotice;
      break;
    case 'I':
      candidate = slInformational;
      break;
    case 'D':
      candidate = slDebug;
      break;
    default:
      return std::nullopt;
  }
  // The switch only guesses: "E" alone or any "Ex..." text arrives here as slError, so this
  // comparison must check the whole text, case included.
  if (text != SeverityText(candidate)) return std::nullopt;
  return candidate;
}
