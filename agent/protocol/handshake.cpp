// The greeting exchange at connect.
#include "protocol/handshake.h"

#include <limits>

namespace Morvane::protocol {

namespace {

void expectGreeting(Reader& in) {
  if (in.utf8() != kGreeting) throw ProtocolError("a peer that is no Morvane agent or client");
}

}  // namespace

void writeHello(Writer& out, const Hello& hello) {
  out.utf8(kGreeting);
  out.unsignedInteger(hello.version);
}

Hello readHello(Reader& in) {
  expectGreeting(in);
  Hello hello;
  hello.version = static_cast<uint32_t>(in.unsignedInteger(std::numeric_limits<uint32_t>::max()));
  in.finish();
  return hello;
}

void writeWelcome(Writer& out, const Welcome& welcome) {
  out.utf8(kGreeting);
  out.unsignedInteger(welcome.version);
  out.boolean(welcome.accepted);
  out.utf8(welcome.reason);
}

Welcome readWelcome(Reader& in) {
  expectGreeting(in);
  Welcome welcome;
  welcome.version = static_cast<uint32_t>(in.unsignedInteger(std::numeric_limits<uint32_t>::max()));
  welcome.accepted = in.boolean();
  welcome.reason = std::string(in.utf8());
  in.finish();
  return welcome;
}

}  // namespace Morvane::protocol
