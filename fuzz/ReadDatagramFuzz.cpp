// libFuzzer target: any bytes as one datagram must parse into a consistent
// message without crash, hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IdSysLogMessage.h"
#include "LocalHostAddress.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Keep the fuzzer off the network: the default host name never matters here.
  ResetLocalHostAddress([] { return std::string("127.0.0.1"); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream stream;
  stream.Write(data, size);
  stream.SetPosition(0);
  TIdSysLogMessage message(nullptr);
  message.ReadDatagram(stream, static_cast<std::int64_t>(size), "192.0.2.1");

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
