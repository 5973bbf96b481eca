// Any bytes as what a client sends the agent: a greeting, then a request. Either is answered or
// refused as a protocol error; nothing else may escape, crash or leak. Every operation's values
// are read before its handle is looked up, so each one's decoding is reached without objects.
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/session.h"
#include "protocol/handshake.h"
#include "protocol/message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  try {
    Morvane::protocol::Reader hello(bytes);
    static_cast<void>(Morvane::protocol::readHello(hello));
  } catch (const Morvane::protocol::ProtocolError&) {
  }
  if (size >= Morvane::protocol::kLengthBytes) {
    try {
      static_cast<void>(
          Morvane::protocol::payloadLength(bytes.first<Morvane::protocol::kLengthBytes>()));
    } catch (const Morvane::protocol::ProtocolError&) {
    }
  }
  Morvane::agent::Session session;
  try {
    static_cast<void>(session.answer(bytes));
  } catch (const Morvane::protocol::ProtocolError&) {
  }
  return 0;
}
