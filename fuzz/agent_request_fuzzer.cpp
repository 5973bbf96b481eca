// Any bytes as what one client sends the agent over a connection: messages as the agent reads
// them (a 4-byte length, then that many bytes), the first the greeting, the rest requests of one
// session. The thread is set up for COM and a server answers every class (each slot with 0), so
// creates hold objects and later requests reach the forwarded operations, their answers, the
// library's errors, releases and attaches. A request that breaks the protocol ends the input as
// it ends the connection; every answer is a well-formed message.
#include <morvane/com_apartment.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include <morvane/interfaces/server.h>
#include "host/session.h"

#include "null_server.h"
#include "protocol/handshake.h"
#include "protocol/message.h"

namespace {

using Morvane::protocol::kLengthBytes;

// The thread's COM set-up and a server object of every class, for the whole run.
struct Servers {
  Morvane::ComApartment com;
  Morvane::bench::NullServer<Morvane::interfaces::ESCommunication> communication;
  Morvane::bench::NullServer<Morvane::interfaces::ESCommunicationW> communicationW;
  Morvane::bench::NullServer<Morvane::interfaces::ESCpuSystem> cpuSystem;
  Morvane::bench::NullServer<Morvane::interfaces::ESCpuSystemW> cpuSystemW;
  Morvane::bench::NullServer<Morvane::interfaces::ESDeviceBlock> deviceBlock;
  Morvane::bench::NullServer<Morvane::interfaces::ESDeviceBlockW> deviceBlockW;
  Morvane::bench::NullServer<Morvane::interfaces::ESDeviceRandomW> deviceRandomW;
  Morvane::bench::NullServer<Morvane::interfaces::ESSpecialUnitW> specialUnitW;
  Morvane::bench::NullServer<Morvane::interfaces::ESSystem> system;
  Morvane::bench::NullServer<Morvane::interfaces::ESSystemW> systemW;
};

// The next message's payload, or false when the bytes end or its length is refused.
bool nextMessage(std::span<const uint8_t>& bytes, std::span<const uint8_t>& payload) {
  if (bytes.size() < kLengthBytes) return false;
  std::size_t length = 0;
  try {
    length = Morvane::protocol::payloadLength(bytes.first<kLengthBytes>());
  } catch (const Morvane::protocol::ProtocolError&) {
    return false;
  }
  bytes = bytes.subspan(kLengthBytes);
  if (length > bytes.size()) return false;
  payload = bytes.first(length);
  bytes = bytes.subspan(length);
  return true;
}

// An answer is its own length prefix and one MessagePack array.
void checkAnswer(std::span<const uint8_t> answer) {
  if (answer.size() < kLengthBytes) std::abort();
  try {
    if (Morvane::protocol::payloadLength(answer.first<kLengthBytes>()) !=
        answer.size() - kLengthBytes) {
      std::abort();
    }
    const Morvane::protocol::Reader reader(answer.subspan(kLengthBytes));
    if (reader.remaining() == 0) std::abort();
  } catch (const Morvane::protocol::ProtocolError&) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Servers servers;
  if (servers.com.result() < 0) std::abort();
  std::span<const uint8_t> bytes(data, size);
  std::span<const uint8_t> payload;
  if (!nextMessage(bytes, payload)) return 0;
  try {
    Morvane::protocol::Reader hello(payload);
    if (Morvane::protocol::readHello(hello).version != Morvane::protocol::kProtocolVersion) {
      return 0;
    }
  } catch (const Morvane::protocol::ProtocolError&) {
    return 0;
  }
  Morvane::agent::Session session;
  try {
    while (nextMessage(bytes, payload)) checkAnswer(session.answer(payload));
  } catch (const Morvane::protocol::ProtocolError&) {
  }
  return 0;
}
