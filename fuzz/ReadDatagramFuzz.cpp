// libFuzzer target: any bytes as one datagram must parse into a consistent
// message without crash, hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzDatagram.h"
#include "IdSysLogMessage.h"

namespace {

// A field of the header as it stands in the datagram, 1 to `longest` bytes.
void CheckField(const std::string& kept, std::string_view field, std::size_t longest) {
  Check(!field.empty() && field.size() <= longest);
  Check(field.data() >= kept.data() && field.data() + field.size() <= kept.data() + kept.size());
}

void CheckRfc5424Fields(const TIdSysLogMessage& message) {
  const std::string& kept = message.DatagramText();
  CheckField(kept, message.TimestampText(), 32);
  CheckField(kept, message.AppName(), 48);
  CheckField(kept, message.ProcId(), 128);
  CheckField(kept, message.MsgId(), 32);
  CheckField(kept, message.StructuredData(), kept.size());
  Check(message.Hostname().size() <= 255);
  const std::string_view appName = message.AppName();
  if (appName != "-") Check(message.Msg().Text().starts_with(appName));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeepOffTheNetwork();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TIdSysLogMessage message(nullptr);
  ReadFuzzDatagram(message, data, size);

  const std::string& kept = message.DatagramText();
  Check(message.Pri() <= 191);
  Check(message.Pri() == FacilityCode(message.Facility()) * 8 + SeverityCode(message.Severity()));
  const std::string& text = message.Msg().Text();
  Check(text.size() <= kept.size());
  if (message.Version() == 0) {
    Check(kept.size() == (size < 1024 ? size : 1024));
    Check(kept.compare(kept.size() - text.size(), text.size(), text) == 0);
    Check(message.AppName().empty() && message.StructuredData().empty());
    // An RFC 3339 stamp in place of the RFC 3164 HEADER is kept as sent.
    if (!message.TimestampText().empty()) CheckField(kept, message.TimestampText(), 32);
  } else {
    Check(kept.size() == (size < 8192 ? size : 8192));
    CheckRfc5424Fields(message);
  }

  // The pieces of the MSG are read on demand; a bracketed piece that is no
  // number is the one failure they may raise.
  message.Msg().Process();
  message.Msg().Content();
  try {
    message.Msg().PID();
  } catch (const EConvertError&) {
  }
  return 0;
}
