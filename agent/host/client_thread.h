// One client's connection in the agent, on its own thread: the greeting, then each request
// answered in the order it came, until the client goes or breaks the protocol. Its objects are
// released on the same thread before it ends.
#pragma once

#include <cstdint>

#include "transport/endpoint.h"

namespace Morvane::agent {

// Runs on the calling thread, which it sets up for COM for its duration.
void serveClient(transport::Stream stream, uint64_t clientNumber);

}  // namespace Morvane::agent
