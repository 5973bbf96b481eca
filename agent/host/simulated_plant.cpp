// Hosting the simulated plant, when this agent was built with it.
#include "host/simulated_plant.h"

#include <morvane/com_apartment.h>

#include "host/agent.h"

#if MORVANE_AGENT_WITH_SIM
#include <morvane/sim/in_process_server.h>
#include <morvane/sim/plant.h>
#include <morvane/sim/scenario_error.h>
#endif

namespace Morvane::agent {

#if MORVANE_AGENT_WITH_SIM
namespace {
// Whether the simulated plant is registered now (read by client threads, set before they start).
bool hosting = false;
}  // namespace
#endif

std::string hostedServerState() {
#if MORVANE_AGENT_WITH_SIM
  if (hosting) {
    return "simulated server objects alive: " + std::to_string(sim::InProcessServer::liveObjects());
  }
#endif
  return {};
}

int runWithServer(const std::optional<std::string>& scenario, const std::function<int()>& serve) {
  if (!scenario) return serve();
#if MORVANE_AGENT_WITH_SIM
  const ComApartment com;
  try {
    auto plant =
        *scenario == "default" ? sim::Plant::makeDefault() : sim::Plant::fromFile(*scenario);
    const sim::InProcessServer server(std::move(plant));
    log("hosting the simulated plant (" + *scenario + ")");
    hosting = true;
    const int status = serve();
    hosting = false;
    return status;
  } catch (const sim::ScenarioError& error) {
    log(std::string("not started: ") + error.what());
    return kExitUsage;
  }
#else
  log("not started: this agent was built without the simulated plant (--sim " + *scenario + ")");
  return kExitUsage;
#endif
}

}  // namespace Morvane::agent
