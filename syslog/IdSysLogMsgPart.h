#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "Component.h"

// The MSG part of a syslog message: one text "process[pid]: content", whose
// pieces are read from the text on every call. Used by one thread at a time.
class TIdSysLogMsgPart : public TPersistent {
 public:
  const std::string& Text() const { return text_; }
  void SetText(std::string_view text) { text_.assign(text.data(), text.size()); }
  // "process[pid]: content", or "process: content" for an empty pid, written
  // into the text's storage; no space is put before a content that is empty
  // or starts with one. None may point into the text itself. Sized once and
  // copied in place: the listener thread pays for it with every message.
  void SetTaggedText(std::string_view process, std::string_view pid, std::string_view content) {
    const bool bracketed = !pid.empty();
    const bool gap = !content.empty() && content.front() != ' ';
    text_.resize(process.size() + (bracketed ? pid.size() + 2 : 0) + 1 + (gap ? 1 : 0) +
                 content.size());
    char* out = CopyPiece(text_.data(), process);
    if (bracketed) {
      *out++ = '[';
      out = CopyPiece(out, pid);
      *out++ = ']';
    }
    *out++ = ':';
    if (gap) *out++ = ' ';
    CopyPiece(out, content);
  }
  // The same as SetText with an empty text, inline.
  void ClearText() { text_.clear(); }
  // Room for a text of `capacity` bytes, so that SetText need not allocate.
  void ReserveText(std::size_t capacity) {
    if (text_.capacity() < capacity) text_.reserve(capacity);
  }

  // The text before the first ":" (cut before "["), when that colon is not the
  // first character; otherwise empty.
  std::string Process() const;
  // The number between "[" and "]" of the tag; -1 when there is no tag or the
  // piece is empty. Raises EConvertError when the piece is not an integer.
  int PID() const;
  // Everything after the tag's colon, or the whole text when there is no tag.
  std::string Content() const;
  // Decides only how the setters write the PID; never derived from the text.
  bool PIDAvailable() const { return pidAvailable_; }

  // Each setter rebuilds the text from the pieces it keeps. Those that read the
  // current PID raise EConvertError like PID() and leave the text unchanged.
  void SetProcess(std::string_view value);
  void SetPID(int value);
  void SetContent(std::string_view value);
  // The flag is stored before the PID is read, so it stays set when that fails.
  void SetPIDAvailable(bool value);

  // Copies the text of another message part (not its PIDAvailable); any other
  // source raises EConvertError.
  void Assign(const TPersistent& source) override;
  // "[pid]:" when PIDAvailable, else ":".
  virtual std::string PIDText(int pid) const;
  // Longest process name the setters write: 32 minus the length of PIDText(PID()).
  int MaxProcessLength() const;

 protected:
  const char* ClassName() const override { return "TIdSysLogMsgPart"; }

 private:
  static char* CopyPiece(char* out, std::string_view piece) {
    if (!piece.empty()) std::memcpy(out, piece.data(), piece.size());
    return out + piece.size();
  }
  void Rebuild(std::string_view process, int pid, std::string_view content);

  bool pidAvailable_ = false;
  std::string text_;
};
