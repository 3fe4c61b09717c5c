#pragma once

#include <string>
#include <string_view>

// Appends one CSV field to `line`. A field that starts with "=", "+", "-",
// "@", a tab or a carriage return gets a leading "'", so that a spreadsheet
// shows it as text instead of running it as a formula (CWE-1236): remote
// senders fill the cells. A field holding a comma, a double quote, a carriage
// return or a line feed is then written in double quotes with its double
// quotes doubled (RFC 4180), so readers see one field; any other field is
// written byte for byte.
void AppendCsvField(std::string& line, std::string_view field);

// Whether a spreadsheet would take a cell that holds `field` for a formula:
// it starts with "=", "+", "-", "@", a tab or a carriage return.
bool StartsLikeAFormula(std::string_view field);
