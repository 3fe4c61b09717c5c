/*
 * Every getter parses the one stored text afresh, and the setters read the pieces they keep
 * through those getters, then join them with the new one. The tag ends at the first colon, so
 * "su[42]: hi" splits into "su", 42 and " hi". All pieces must be read before the text is
 * replaced.
 */
#include "IdSysLogMsgPart.h"

#include <cstdio>

#include "StrToInt.h"
#include "TextFunctions.h"

namespace {

// The piece before the first ":" is a tag only when that colon is not the
// first byte; returns its index, or npos when there is no tag.
std::size_t TagColon(const std::string& text) {
  const std::size_t colon = text.find(':');
  return colon == 0 ? std::string::npos : colon;
}

}  // namespace

std::string TIdSysLogMsgPart::Process() const {
  const std::size_t colon = TagColon(text_);
  if (colon == std::string::npos) return {};
  std::string tag = text_.substr(0, colon);
  return SplitAtDelimiter(tag, "[", false);
}

int TIdSysLogMsgPart::PID() const {
  const std::size_t colon = TagColon(text_);
  if (colon == std::string::npos) return -1;
  std::string afterBracket = text_.substr(0, colon);
  SplitAtDelimiter(afterBracket, "[", true);
  const std::string piece = SplitAtDelimiter(afterBracket, "]", false);
  if (piece.empty()) return -1;
  return StrToInt(piece);
}

std::string TIdSysLogMsgPart::Content() const {
  const std::size_t colon = TagColon(text_);
  if (colon == std::string::npos) return text_;
  return text_.substr(colon + 1);
}

void TIdSysLogMsgPart::SetProcess(std::string_view value) {
  const int pid = PID();
  const std::size_t maxLength = static_cast<std::size_t>(MaxProcessLength());
  // The limit counts brackets, digits and colon: with the PID written and equal to 42, "[42]:"
  // takes 5 of 32 bytes and leaves 27 for the name.
  Rebuild(LeadingAlphanumerics(value.substr(0, maxLength)), pid, Content());
}

void TIdSysLogMsgPart::SetPID(int value) { Rebuild(Process(), value, Content()); }

void TIdSysLogMsgPart::SetContent(std::string_view value) { Rebuild(Process(), PID(), value); }

void TIdSysLogMsgPart::SetPIDAvailable(bool value) {
  const std::string process = Process();
  pidAvailable_ = value;
  std::string text = process + PIDText(PID()) + Content();
  // With no process and no content only the bare colon remains; clearing it keeps an empty message
  // empty.
  if (!value && text == ":") text.clear();
  text_ = std::move(text);
}

void TIdSysLogMsgPart::Assign(const TPersistent& source) {
  const auto* part = dynamic_cast<const TIdSysLogMsgPart*>(&source);
  // RefuseAssign raises, so part is not null below.
  if (part == nullptr) RefuseAssign(source);
  text_ = part->text_;
}

std::string TIdSysLogMsgPart::PIDText(int pid) const {
  if (!pidAvailable_) return ":";
  char buffer[24];
  // The longest result, "[-2147483648]:", has 14 characters and fits the buffer.
  const int length = std::snprintf(buffer, sizeof buffer, "[%d]:", pid);
  return std::string(buffer, static_cast<std::size_t>(length));
}

int TIdSysLogMsgPart::MaxProcessLength() const {
  return 32 - static_cast<int>(PIDText(PID()).size());
}

void TIdSysLogMsgPart::Rebuild(std::string_view process, int pid, std::string_view content) {
  // Built apart from the stored text, because the views passed in may point into it. No space is
  // added: Content() keeps its leading one, while SetContent("hi") gives "su:hi".
  std::string text(process);
  text += PIDText(pid);
  text += content;
  text_ = std::move(text);
}
