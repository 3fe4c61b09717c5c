#pragma once

#include <string>
#include <string_view>

// The standard text-to-integer conversion: spaces in front are skipped, then an
// optional "+" or "-", then decimal digits, or hexadecimal digits after "$",
// "x", "X", "0x" or "0X". Nothing may follow the digits. Decimal values must fit
// a signed 32-bit integer; hexadecimal ones may use all 32 bits (two's complement).
bool TryStrToInt(std::string_view text, int& value);

// The variations between readers of whole numbers in texts.
struct IntegerSyntax {
  // "x" or "X" alone starts a hexadecimal number too, besides "$" and "0x".
  bool BareXIsHex = true;
  // Hexadecimal values may use all 32 bits (two's complement); otherwise
  // they must fit a signed 32-bit integer, as decimal ones do.
  bool HexUsesAll32Bits = true;
};
// TryStrToInt with the given variations; the defaults are TryStrToInt's.
bool TryReadInteger(std::string_view text, int& value, IntegerSyntax syntax);
// Raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(std::string_view text);
int StrToIntDef(std::string_view text, int defaultValue);

// Removes bytes of value 0 to 32 (spaces and control characters) from the ends.
std::string Trim(std::string_view text);
// The same as a view into `text`, for callers that copy into storage of their own.
std::string_view TrimmedView(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
