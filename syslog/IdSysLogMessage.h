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

// One received syslog message, BSD (RFC 3164) or RFC 5424: priority with
// facility and severity, time stamp, host name, sender address and the MSG
// part; of an RFC 5424 message also its header fields as received.
//
// Invariant: Facility() and Severity() always agree with Pri().
// A message is used by one thread at a time (the receiver's listener thread
// creates, fills and frees it). Its owner frees it if it still exists when the
// owner is destroyed.
class TIdSysLogMessage : public TComponent {
 public:
  // Parsed bytes of an RFC 3164 datagram; the rest is ignored.
  static constexpr std::int64_t kMaxDatagramLength = 1024;
  // An RFC 5424 datagram is read whole, up to the receiver's buffer.
  static constexpr std::int64_t kMaxRfc5424DatagramLength = 8192;
  static constexpr TIdSyslogPRI kDefaultPri = 13;

  // Pri 13, MessageTime 0, Hostname the machine's first IPv4 address (looked up
  // once per process; empty when that lookup failed). Never fails for the lookup.
  explicit TIdSysLogMessage(TComponent* owner);
  ~TIdSysLogMessage() override;

  // The receiver's entry: SenderAddress becomes `senderAddress`, then
  // min(size, 8192) bytes are read from the stream's current position and
  // parsed (see SetDatagramText); unless they are an RFC 5424 message, only
  // their first 1024 are kept and parsed. Raises EReadError when the stream
  // cannot deliver them; the other fields are then unchanged. Parsing never
  // raises.
  virtual void ReadDatagram(TStream& data, std::int64_t size, const std::string& senderAddress);

  // Back to the fields of a new message (Pri 13, MessageTime 0, the default
  // host name, empty texts, Version 0, PIDAvailable false, no name), keeping the storage
  // of the texts and giving them room for the longest datagram: a message reset
  // before every read allocates nothing but for a sender address longer than
  // any before. A message never reset holds room only for what it read.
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
  // What ReadDatagram left out of DatagramText: the bytes of an RFC 3164
  // datagram after its first 1024, which are not parsed. DatagramText and
  // these are the datagram as received; empty for a shorter one.
  const std::string& CutOffText() const { return cutOffText_; }
  // Stores the text and parses it: every parse sets Pri, MessageTime, Hostname,
  // Msg().Text() and the RFC 5424 fields anew. A text whose header is valid
  // RFC 5424 is read as such; any other as RFC 3164, where malformed parts
  // fall back to defaults (Pri 13; time of parsing and SenderAddress as host
  // name). An RFC 3339 stamp and a host name in place of the RFC 3164 HEADER
  // give the time and host name as RFC 5424 does. Nothing is refused.
  void SetDatagramText(const std::string& value);

  // The fields of an RFC 5424 header as received ("-" where the sender left
  // one out); 0 and empty for an RFC 3164 message, but for the TimestampText
  // of an RFC 3339 stamp that stands in place of its HEADER. The views point
  // into DatagramText and hold until it changes.
  int Version() const { return version_; }
  std::string_view TimestampText() const { return Field(timestampText_); }
  std::string_view AppName() const { return Field(appName_); }
  std::string_view ProcId() const { return Field(procId_); }
  std::string_view MsgId() const { return Field(msgId_); }
  std::string_view StructuredData() const { return Field(structuredData_); }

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
  // Reads the rest as an RFC 5424 message when its header is valid; false,
  // changing nothing, when it is not.
  virtual bool ParseRfc5424(std::size_t cursor);
  virtual void ParseHeader(std::size_t& cursor);
  virtual void ParseMsg(std::size_t& cursor);
  // Sets Pri from the codes of Facility and Severity.
  virtual void UpdatePri();

 private:
  // Where an RFC 5424 field stands in DatagramText.
  struct FieldSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
  };

  void ApplyPri(TIdSyslogPRI value);
  // Reads an RFC 3339 time stamp and a host name without VERSION, as some
  // senders put them in place of an RFC 3164 HEADER; false, changing
  // nothing, unless such a header stands at `cursor`. Kept out of line, so
  // that an RFC 3164 HEADER does not pay for its frame.
  [[gnu::noinline]] bool ParseRfc3339Header(std::size_t& cursor);
  // RFC 3164 text beyond `rfc3164Limit` bytes is dropped before it is read.
  void ParseDatagram(std::size_t rfc3164Limit);
  void ClearRfc5424Fields();
  FieldSpan SpanOf(std::string_view field) const;
  std::string_view Field(FieldSpan span) const {
    return std::string_view(datagramText_).substr(span.offset, span.length);
  }

  // Those of kDefaultPri.
  static constexpr TIdSyslogFacility kDefaultFacility = sfUserLevel;
  static constexpr TIdSyslogSeverity kDefaultSeverity = slNotice;

  TIdSysLogMsgPart msg_;
  TIdSyslogFacility facility_ = kDefaultFacility;
  TIdSyslogSeverity severity_ = kDefaultSeverity;
  std::string hostname_;
  TDateTime messageTime_ = 0;
  std::string datagramText_;
  std::string cutOffText_;
  // Where ReadDatagram reads to before it keeps the bytes; swapped, not freed.
  std::string readBuffer_;
  std::string senderAddress_;
  TIdSyslogPRI pri_ = kDefaultPri;
  int version_ = 0;
  FieldSpan timestampText_;
  FieldSpan appName_;
  FieldSpan procId_;
  FieldSpan msgId_;
  FieldSpan structuredData_;
};
