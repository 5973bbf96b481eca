// Any bytes as what one client sends the agent over a connection: messages as the agent reads
// them (a 4-byte length, then that many bytes), the first the greeting, the rest requests of one
// session. The thread is set up for COM and the simulator's classes are registered over a default
// plant made afresh for every input, so creates hold objects and later requests reach the
// forwarded operations, their answers, the library's errors, releases and attaches. Each message
// is also read as the client reads an answer, since a client takes the agent's bytes as input
// too. A request that breaks the protocol ends the input as it ends the connection; every answer
// is a well-formed message, the greeting and the welcome write out and read back the same, and once
// the session ends no simulated object is left.
#include <morvane/com_apartment.h>
#include <morvane/sim/in_process_server.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "host/session.h"

#include "protocol/errors.h"
#include "protocol/handshake.h"
#include "protocol/message.h"
#include "protocol/operations.h"
#include "protocol/outcome.h"

namespace {

using Morvane::protocol::kLengthBytes;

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

// An exception an answer carries, raised again as the client raises it, is of the kind and
// message it came as (both runtime kinds raise a std::runtime_error, which comes back as
// RuntimeError).
void checkRaisedAgain(const Morvane::protocol::CaughtError& error) {
  namespace protocol = Morvane::protocol;
  try {
    protocol::raise(error.kind, error.message);
  } catch (...) {
    const protocol::CaughtError caught = protocol::classifyCurrentException();
    const bool same =
        caught.kind == error.kind || (error.kind == protocol::ErrorKind::Other &&
                                      caught.kind == protocol::ErrorKind::RuntimeError);
    // A std::bad_alloc carries no message of its own, and what() ends a message at its first
    // null character (which only a peer's bytes, never the library's texts, hold).
    const bool told = error.kind == protocol::ErrorKind::BadAlloc ||
                      caught.message == error.message.substr(0, error.message.find('\0'));
    if (!same || !told) std::abort();
  }
}

// An answer of the agent is its own length prefix and one MessagePack array, whose head the
// client reads.
void checkAnswer(std::span<const uint8_t> answer) {
  namespace protocol = Morvane::protocol;
  if (answer.size() < kLengthBytes) std::abort();
  try {
    if (protocol::payloadLength(answer.first<kLengthBytes>()) != answer.size() - kLengthBytes) {
      std::abort();
    }
    protocol::Reader reader(answer.subspan(kLengthBytes));
    if (reader.remaining() == 0) std::abort();
    // Only a forwarded operation's or a create's answer has a result code after Returned (a
    // release has nothing, an echo its bytes); every exception is read as the client reads it.
    protocol::Reader head(answer.subspan(kLengthBytes));
    if (head.unsignedInteger(1) != static_cast<uint8_t>(protocol::Reply::Threw)) return;
    const protocol::Outcome outcome = protocol::readOutcome(reader);
    if (!outcome.error) std::abort();
    checkRaisedAgain(*outcome.error);
  } catch (const protocol::ProtocolError&) {
    std::abort();
  }
}

// The same bytes as an answer that the client reads from a peer it cannot trust: its head is
// refused as a protocol error or read, and an exception it carries is raised again as it came.
void readAsTheClientDoes(std::span<const uint8_t> payload) {
  namespace protocol = Morvane::protocol;
  try {
    protocol::Reader reader(payload);
    const protocol::Outcome outcome = protocol::readOutcome(reader);
    if (outcome.error) checkRaisedAgain(*outcome.error);
  } catch (const protocol::ProtocolError&) {
  }
}

// The greeting as the agent reads it, and the welcome it answers, as the client reads that; false
// when the greeting is refused.
bool greet(std::span<const uint8_t> payload) {
  namespace protocol = Morvane::protocol;
  protocol::Hello hello;
  try {
    protocol::Reader in(payload);
    hello = protocol::readHello(in);
  } catch (const protocol::ProtocolError&) {
    return false;
  }
  protocol::Writer again(protocol::kHelloFields);
  protocol::writeHello(again, hello);
  protocol::Reader reread(again.finish().subspan(kLengthBytes));
  if (protocol::readHello(reread).version != hello.version) std::abort();

  const protocol::Welcome welcome{
      protocol::kProtocolVersion, hello.version == protocol::kProtocolVersion,
      hello.version == protocol::kProtocolVersion ? "" : "another version"};
  protocol::Writer out(protocol::kWelcomeFields);
  protocol::writeWelcome(out, welcome);
  protocol::Reader answer(out.finish().subspan(kLengthBytes));
  const protocol::Welcome read = protocol::readWelcome(answer);
  if (read.version != welcome.version || read.accepted != welcome.accepted ||
      read.reason != welcome.reason) {
    std::abort();
  }
  return welcome.accepted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const Morvane::ComApartment com;
  if (com.result() < 0) std::abort();
  std::span<const uint8_t> bytes(data, size);
  std::span<const uint8_t> payload;
  if (!nextMessage(bytes, payload) || !greet(payload)) return 0;
  {
    const Morvane::sim::InProcessServer server(Morvane::sim::Plant::makeDefault());
    Morvane::agent::Session session;
    try {
      while (nextMessage(bytes, payload)) {
        readAsTheClientDoes(payload);
        checkAnswer(session.answer(payload).joined());
      }
    } catch (const Morvane::protocol::ProtocolError&) {
    }
  }
  if (Morvane::sim::InProcessServer::liveObjects() != 0) std::abort();
  return 0;
}
