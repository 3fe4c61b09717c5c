// libFuzzer target: any bytes as one datagram must parse into a consistent
// message without crash, hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzDatagram.h"
#include "IdSysLogMessage.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KeepOffTheNetwork();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TIdSysLogMessage message(nullptr);
  ReadFuzzDatagram(message, data, size);

  const std::string& kept = message.DatagramText();
  Check(kept.size() == (size < 1024 ? size : 1024));
  Check(message.Pri() <= 191);
  Check(message.Pri() == FacilityCode(message.Facility()) * 8 + SeverityCode(message.Severity()));
  const std::string& text = message.Msg().Text();
  Check(text.size() <= kept.size());
  Check(kept.compare(kept.size() - text.size(), text.size(), text) == 0);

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
