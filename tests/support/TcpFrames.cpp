/*
 * Builds stream frames by adding a length prefix or a terminator to an unchanged message.
 */
#include "TcpFrames.h"

std::string Framed(std::string_view message, Framing framing) {
  std::string frame;
  // The count covers the message alone, without the space: "abc" becomes "3 abc".
  if (framing == Framing::OctetCounted) frame = std::to_string(message.size()) + " ";
  frame += message;
  switch (framing) {
    case Framing::OctetCounted:
      break;
    case Framing::LF:
      frame += '\n';
      break;
    case Framing::CRLF:
      frame += "\r\n";
      break;
    case Framing::NUL:
      frame += '\0';
      break;
  }
  return frame;
}

std::string FrameFromHost(std::string_view text, Framing framing) {
  return Framed("<34>Oct 11 22:14:15 host " + std::string(text), framing);
}
