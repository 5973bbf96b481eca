// Where this user's agent listens, and who is at the other end of a connection. On Linux: a Unix
// domain socket in a directory that only the user can enter; nothing listens on a network port.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <asio/local/stream_protocol.hpp>

namespace Morvane::transport {

// The endpoint cannot be made or used safely: the message says what and where.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Stream = asio::local::stream_protocol::socket;

// The endpoint name: `requested`, else MORVANE_AGENT_ENDPOINT, else "agent". Letters, digits,
// '.', '_' and '-' only, at most 64 characters (TransportError otherwise).
std::string endpointName(const std::string& requested);

struct Endpoint {
  std::string directory;
  std::string socket;
  // Held by the serving agent for its whole life, so two agents never serve one endpoint.
  std::string lock;
};

// This user's endpoint `name`: $XDG_RUNTIME_DIR/morvane when that is this user's own directory,
// else /tmp/morvane-<uid>. The directory is made with mode 0700 when missing; one that is a
// link, another user's, or open to anyone else is refused with TransportError.
Endpoint userEndpoint(const std::string& name);

uint32_t ownUser();
// The user of the process at the other end (the kernel's word, not the peer's).
uint32_t peerUser(Stream& stream);

}  // namespace Morvane::transport
