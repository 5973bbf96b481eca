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
// Whether the simulated plant is registered now (read by client threads, set before they start);
// the agent hosts at most one, for its whole run.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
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

int runWithServer(const std::optional<HostedPlant>& hosted, const std::function<int()>& serve) {
  if (!hosted) return serve();
  const std::string& scenario = hosted->scenario;
#if MORVANE_AGENT_WITH_SIM
  const ComApartment com;
  try {
    auto plant = hosted->service.name.empty() ? nullptr : plantFromState(hosted->service);
    if (plant) log("the plant comes from its state file " + hosted->service.stateFile->string());
    if (!plant) {
      plant = scenario == "default" ? sim::Plant::makeDefault() : sim::Plant::fromFile(scenario);
    }
    const std::chrono::milliseconds period = hosted->tick ? *hosted->tick : sim::livePeriod(*plant);
    const sim::InProcessServer server(plant);
    std::optional<sim::Clock> clock;
    if (period.count() > 0) clock.emplace(plant, period);
    std::optional<PlantService> service;
    if (!hosted->service.name.empty()) service.emplace(plant, hosted->service, scenario);
    log("hosting the simulated plant (" + scenario + "), " +
        (clock ? "one tick every " + std::to_string(period.count()) + " ms"
               : std::string("its clock stopped")));
    hosting = true;
    const int status = serve();
    hosting = false;
    return status;
  } catch (const sim::ScenarioError& error) {
    log(std::string("not started: ") + error.what());
    return kExitUsage;
  } catch (const PlantServedElsewhere& error) {
    log(std::string("not started: ") + error.what());
    return kExitEndpointServed;
  } catch (const std::system_error& error) {
    log(std::string("not started: SLMP: ") + error.what());
    return kExitFailed;
  }
#else
  log("not started: this agent was built without the simulated plant (--sim " + scenario + ")");
  return kExitUsage;
#endif
}

}  // namespace Morvane::agent
