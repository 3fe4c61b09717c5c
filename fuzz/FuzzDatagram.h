#pragma once

// What the fuzz targets share: any bytes read as one datagram into a message,
// with the default host name fixed so that no input reaches the resolver.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ByteStream.h"
#include "IdSysLogMessage.h"
#include "LocalHostAddress.h"

inline void Check(bool condition) {
  if (!condition) std::abort();
}

inline void KeepOffTheNetwork() {
  ResetLocalHostAddress([] { return std::string("127.0.0.1"); });
}

inline void ReadFuzzDatagram(TIdSysLogMessage& message, const std::uint8_t* data,
                             std::size_t size) {
  TMemoryStream stream;
  stream.Write(data, size);
  stream.SetPosition(0);
  message.ReadDatagram(stream, static_cast<std::int64_t>(size), "192.0.2.1");
}
