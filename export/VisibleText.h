#pragma once

#include <string>
#include <string_view>

// Appends `text` as the fixed-width file shows it, so that no sender can add a
// line to the file or send a terminal a control sequence through it. Each of
// these bytes is written as "\x" and two upper-case hex digits:
// - C0 controls 0x00-0x1F and DEL 0x7F;
// - the two bytes of a C1 control in UTF-8 (C2 80 to C2 9F), and a C2 that
//   ends the text, which the next field could complete into one;
// - outside a UTF-8 character, 0x81, 0x8D, 0x8F, 0x90 and 0x9D: a text that
//   is not UTF-8 is shown as Windows-1252, which leaves them C1 controls.
// A backslash is written "\\", so every backslash in the result starts an
// escape and decoding gives the bytes back. All other bytes are copied, the
// printable Windows-1252 characters 0x80-0x9F included.
void AppendVisibleText(std::string& out, std::string_view text);
