#pragma once

#include <string>
#include <string_view>

// How a frame of a syslog TCP stream is told from the next one.
enum class Framing { OctetCounted, LF, CRLF, NUL };

// `message` as one frame of a syslog TCP stream: after its octet count and a
// space, or ended by LF, CR LF or NUL as senders end theirs. The message is
// taken as it is: one that holds the terminator makes more than one frame.
std::string Framed(std::string_view message, Framing framing = Framing::LF);

// The frame of the message "<34>Oct 11 22:14:15 host " and `text`, the one
// the receiver's TCP tests send.
std::string FrameFromHost(std::string_view text, Framing framing = Framing::LF);
