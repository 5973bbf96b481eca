// morvane-agent: hosts Morvane and the PLC communication server's objects for programs that
// cannot load them (64-bit ones). Started by a client on demand, or on its own.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "host/agent.h"
#include "host/heap.h"
#include "host/limit_options.h"
#include "host/simulated_plant.h"
#include "transport/endpoint.h"

namespace {

// A variable of the environment, when set and not empty.
std::optional<std::string> fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return value;
}

}  // namespace

// What can throw past the option parsing is a fault of the program: let it end the agent.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  Morvane::agent::keepLargeBlocksInTheHeap();
  CLI::App app("morvane-agent: serves Morvane's API to programs of this user through " +
               std::string("a private local endpoint"));
  Morvane::agent::AgentSettings settings;
  int64_t parent = 0;
  int64_t idleSeconds = 10;
  std::optional<std::string> sim;
  app.add_option("--endpoint", settings.endpoint,
                 "endpoint name (default: MORVANE_AGENT_ENDPOINT, else \"agent\")");
  app.add_option("--parent", parent,
                 "process number of the starting program: the agent ends when it has gone");
  std::optional<int64_t> idleMs;
  auto* idleInSeconds =
      app.add_option("--idle-seconds", idleSeconds, "seconds to stay after the last client (10)")
          ->check(CLI::Range(int64_t{0}, int64_t{86400}));
  app.add_option("--idle-ms", idleMs, "the same in milliseconds")
      ->check(CLI::Range(int64_t{0}, int64_t{86400000}))
      ->excludes(idleInSeconds);
  app.add_option("--sim", sim,
                 "host the simulated plant in place of the registered server; SCENARIO is a "
                 "scenario file, \"default\" the built-in plant (also MORVANE_AGENT_SIM)")
      ->expected(0, 1)
      ->default_str("default");
  std::optional<int64_t> tickMs;
  app.add_option("--sim-tick-ms", tickMs,
                 "the simulated plant's clock: one tick every MS milliseconds, 0 for none "
                 "(default: the scenario's period, else 100)")
      ->envname("MORVANE_AGENT_SIM_TICK_MS")
      ->check(CLI::Range(int64_t{0}, int64_t{60000}));
  std::optional<std::string> logFile;
  app.add_option("--log", logFile,
                 "append the log lines to FILE in place of standard error (a client that starts "
                 "an agent gives it the user's agent log as its standard error)");
  Morvane::agent::PlantServiceSettings plantService;
  Morvane::agent::addPlantServiceOptions(app, plantService);
  app.add_flag("--test-refuse-every-peer", settings.refuseEveryPeer,
               "for tests: count every peer as another user's and refuse it")
      ->group("");
  const Morvane::agent::LimitOptions limitOptions(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    // One line of the log, as every other error of the agent: its reader learns whose it is.
    Morvane::agent::log(std::string("not started: ") + error.what() +
                        " (--help lists the options)");
    return Morvane::agent::kExitUsage;
  }
  if (logFile && !Morvane::agent::logTo(*logFile)) return Morvane::agent::kExitUsage;
  if (app.count("--parent") > 0) settings.parent = parent;
  settings.idle = idleMs ? std::chrono::milliseconds(*idleMs) : std::chrono::seconds(idleSeconds);
  settings.limits = limitOptions.limits();
  if (app.count("--sim") > 0 && (!sim || sim->empty())) sim = "default";
  if (!plantService.name.empty()) {
    // A named plant serves until it is stopped, whoever comes and goes.
    try {
      settings.endpoint =
          Morvane::transport::endpointName(Morvane::agent::plantEndpoint(plantService.name));
    } catch (const std::exception& error) {
      Morvane::agent::log(std::string("not started: --plant: ") + error.what());
      return Morvane::agent::kExitUsage;
    }
    if (plantService.request) return Morvane::agent::askPlant(plantService);
    settings.idle = std::chrono::hours(24 * 365 * 100);
    if (!sim) sim = "default";
  } else if (plantService.slmpPort || plantService.stateFile) {
    Morvane::agent::log("not started: --slmp and --state serve a named plant: give --plant NAME");
    return Morvane::agent::kExitUsage;
  }
  if (!sim) sim = fromEnvironment("MORVANE_AGENT_SIM");
  std::optional<Morvane::agent::HostedPlant> plant;
  if (sim) plant = Morvane::agent::HostedPlant{*sim, {}, {}};
  if (plant && tickMs) plant->tick = std::chrono::milliseconds(*tickMs);
  if (plant) plant->service = plantService;
  return Morvane::agent::runWithServer(plant, [&] { return Morvane::agent::serve(settings); });
}
