#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ByteStream.h"
#include "Component.h"
#include "DateTime.h"
#include "EInvalidSyslogMessage.h"
#include "IdSysLogMsgPart.h"
#include "IdSyslogVocabulary.h"
#include "LocalClock.h"

// One received BSD syslog message (RFC 3164): priority with facility and
// severity, time stamp, host name, sender address and the MSG part.
//
// Invariant: Facility() and Severity() always agree with Pri().
// A message is used by one thread at a time (the receiver's listener thread
// creates, fills and frees it). Its owner frees it if it still exists when the
// owner is destroyed.
class TIdSysLogMessage : public TComponent {
 public:
  static constexpr std::int64_t kMaxDatagramLength = 1024;
  static constexpr TIdSyslogPRI kDefaultPri = 13;

  // Pri 13, MessageTime 0, Hostname the machine's first IPv4 address (looked up
  // once per process; empty when that lookup failed). Never fails for the lookup.
  explicit TIdSysLogMessage(TComponent* owner);
  ~TIdSysLogMessage() override;

  // The receiver's entry: SenderAddress becomes `senderAddress`, then
  // min(size, 1024) bytes are read from the stream's current position and
  // parsed (see SetDatagramText). Raises EReadError when the stream cannot
  // deliver them; the other fields are then unchanged. Parsing never raises.
  virtual void ReadDatagram(TStream& data, std::int64_t size, const std::string& senderAddress);

  // Back to the fields of a new message (Pri 13, MessageTime 0, the default
  // host name, empty texts, PIDAvailable false, no name), keeping the storage
  // of the texts: a message used again this way allocates nothing once its
  // texts have grown to the datagrams' lengths.
  void Reset();

  TIdSyslogPRI Pri() const { return pri_; }
  // Raises EInvalidSyslogMessage "incorrect PRI number" for a value outside
  // 0..191 and changes nothing; otherwise sets Facility and Severity from it.
  void SetPri(int value);
  TIdSyslogFacility Facility() const { return facility_; }
  void SetFacility(TIdSyslogFacility value);
  TIdSyslogSeverity Severity() const { return severity_; }
  void SetSeverity(TIdSyslogSeverity value);

  const std::string& Hostname() const { return hostname_; }
  // Raises EInvalidSyslogMessage for a name containing a space; keeps the old one.
  void SetHostname(const std::string& value);
  TDateTime MessageTime() const { return messageTime_; }
  void SetMessageTime(TDateTime value) { messageTime_ = value; }
  const std::string& SenderAddress() const { return senderAddress_; }

  // The raw text that was parsed (at most 1024 bytes when set by ReadDatagram).
  const std::string& DatagramText() const { return datagramText_; }
  // Stores the text and parses it: every parse sets Pri, MessageTime, Hostname
  // and Msg().Text() anew. Malformed parts fall back to defaults (Pri 13; time
  // of parsing and SenderAddress as host name); nothing is refused.
  void SetDatagramText(const std::string& value);

  TIdSysLogMsgPart& Msg() { return msg_; }
  const TIdSysLogMsgPart& Msg() const { return msg_; }
  // Copies the part's text into this message's own part.
  void SetMsg(const TIdSysLogMsgPart& value) { msg_.Assign(value); }

  // Takes Pri, Hostname, the Msg text and MessageTime of another message (not
  // SenderAddress or DatagramText); any other source raises EConvertError.
  void Assign(const TPersistent& source) override;

  // Runs the parse steps over DatagramText. Never raises.
  void Parse();

  // The date and time of a 16-character stamp "Mmm dd hh:mm:ss " in the year
  // that the parser's clock gives (a December stamp read in January belongs to
  // the previous year, a January stamp read in December to the next). Raises
  // EInvalidSyslogMessage for a malformed text and EConvertError for a date or
  // time that does not exist.
  TDateTime DecodeTimestamp(std::string_view text) const;
  // The same without raising; false where DecodeTimestamp would raise.
  bool TryDecodeTimestamp(std::string_view text, TDateTime& result) const;

  // Replaces every byte of 0x80 and above by "?".
  static void MaskNonAscii(std::string& text);

  // The clock that parsing reads (the local clock unless replaced). Tests may
  // replace it; nullptr restores the local clock. The clock must outlive its use.
  static void SetClock(const Clock* clock);
  static const Clock& CurrentClock();

 protected:
  const char* ClassName() const override { return "TIdSysLogMessage"; }

  // Parse steps; `cursor` is the index of the next byte of DatagramText and
  // each step moves it on. None of them raises.
  virtual void ParsePri(std::size_t& cursor);
  virtual void ParseHeader(std::size_t& cursor);
  virtual void ParseMsg(std::size_t& cursor);
  // Sets Pri from the codes of Facility and Severity.
  virtual void UpdatePri();

 private:
  void ApplyPri(TIdSyslogPRI value);

  TIdSysLogMsgPart msg_;
  TIdSyslogFacility facility_ = sfUserLevel;
  TIdSyslogSeverity severity_ = slNotice;
  std::string hostname_;
  TDateTime messageTime_ = 0;
  std::string datagramText_;
  // Where ReadDatagram reads to before it keeps the bytes; swapped, not freed.
  std::string readBuffer_;
  std::string senderAddress_;
  TIdSyslogPRI pri_ = kDefaultPri;
};
