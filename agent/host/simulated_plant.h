// The server that the agent's clients reach: the registered one, or the simulated plant hosted
// in the agent's own process for the life of the agent.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Morvane::agent {

// Runs `serve` with the simulated plant of `scenario` ("default" or a scenario file) registered
// in this process, or with no registration of the agent's own when `scenario` is empty.
// Returns serve's exit status, or kExitUsage after one line on a scenario that cannot be used.
int runWithServer(const std::optional<std::string>& scenario, const std::function<int()>& serve);

// A line on the hosted server's state for the log after a client has gone ("simulated server
// objects alive: N"), or empty when the agent hosts no server of its own.
std::string hostedServerState();

}  // namespace Morvane::agent
