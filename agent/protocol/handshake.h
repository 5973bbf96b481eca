// The first exchange on every connection: the client names the protocol version it speaks, the
// agent accepts it or refuses with its reason. Nothing else passes before it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/message.h"

namespace Morvane::protocol {

inline constexpr std::string_view kGreeting = "morvane-agent";
// Raised whenever a message changes its shape or an operation its number or directions.
inline constexpr uint32_t kProtocolVersion = 1;

struct Hello {
  uint32_t version = 0;
};

struct Welcome {
  uint32_t version = 0;
  bool accepted = false;
  std::string reason;
};

// [greeting, version]
void writeHello(Writer& out, const Hello& hello);
inline constexpr uint32_t kHelloFields = 2;
Hello readHello(Reader& in);

// [greeting, version, accepted, reason]
void writeWelcome(Writer& out, const Welcome& welcome);
inline constexpr uint32_t kWelcomeFields = 4;
Welcome readWelcome(Reader& in);

}  // namespace Morvane::protocol
