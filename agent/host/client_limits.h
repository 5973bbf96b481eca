// The limits that keep one client from taking the agent's threads, memory or time from the
// others. Each is an option of morvane-agent; docs/agent.md gives them with their defaults.
#pragma once

#include <chrono>
#include <cstddef>

namespace Morvane::agent {

struct ClientLimits {
  // Clients served at once; one more is refused with a message it can read.
  std::size_t maxClients = 64;
  // From the connection to the client's whole greeting.
  std::chrono::milliseconds greetingTimeLimit{10000};
  // From a message's first byte to its last.
  std::chrono::milliseconds messageTimeLimit{30000};
  // The room of the incoming messages of all clients together.
  std::size_t incomingBytes = std::size_t{256} << 20;
};

}  // namespace Morvane::agent
