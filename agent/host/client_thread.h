// One client's connection in the agent, on its own thread: the greeting, then each request
// answered in the order it came, until the client goes, breaks the protocol or exceeds a limit.
// Its objects are released on the same thread before it ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/client_limits.h"
#include "host/connection_watch.h"
#include "host/incoming_budget.h"
#include "transport/endpoint.h"

namespace Morvane::agent {

// What bounds a client's connection: the limits, the room shared with the other clients, and
// the watch through which the listener ends it when it is late.
struct ClientBounds {
  const ClientLimits& limits;
  IncomingBudget& incoming;
  ConnectionWatch& watch;
};

// The stack of a client's thread: the deepest requests take about 13 KiB on Linux (measured
// over the client suites, the deepest the decoder takes among them); the rest is margin, for
// the sanitizers' larger frames and the COM runtime of other systems.
inline constexpr std::size_t kClientStackBytes = std::size_t{512} << 10;

// Runs on the calling thread, which it sets up for COM for its duration.
void serveClient(transport::Stream stream, uint64_t clientNumber, const ClientBounds& bounds);

}  // namespace Morvane::agent
