// How many of the agent's clients use its objects now and how many have so far, for the status
// of a served plant. A connection counts from its first request that is not a plant request, so
// that `morvane plant status` does not count itself.
#pragma once

#include <cstdint>

namespace Morvane::agent {

struct ClientCounts {
  uint64_t now = 0;
  uint64_t sofar = 0;
};

void clientArrived();
void clientLeft();
ClientCounts clientCounts();

}  // namespace Morvane::agent
