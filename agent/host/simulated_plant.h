// The server that the agent's clients reach: the registered one, or the simulated plant hosted
// in the agent's own process for the life of the agent.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "host/plant_service.h"

namespace Morvane::agent {

// The simulated plant to host: its scenario ("default" or a scenario file) and its clock's
// period (0: the plant changes only when written; none: the scenario's period, else 100 ms).
struct HostedPlant {
  std::string scenario = "default";
  std::optional<std::chrono::milliseconds> tick;
  // A named plant (--plant): its SLMP face, state file and status; no name for none.
  PlantServiceSettings service;
};

// Runs `serve` with the simulated plant registered in this process and its clock running, or
// with no registration of the agent's own without one. Returns serve's exit status, or
// kExitUsage after one line on a scenario that cannot be used.
int runWithServer(const std::optional<HostedPlant>& hosted, const std::function<int()>& serve);

// A line on the hosted server's state for the log after a client has gone ("simulated server
// objects alive: N"), or empty when the agent hosts no server of its own.
std::string hostedServerState();

}  // namespace Morvane::agent
