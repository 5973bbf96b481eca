// morvane-agent: hosts Morvane and the PLC communication server's objects for programs that
// cannot load them (64-bit ones). Started by a client on demand, or on its own.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "host/agent.h"
#include "host/simulated_plant.h"

int main(int argc, char** argv) {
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
  app.add_option("--idle-seconds", idleSeconds, "seconds to stay after the last client (10)")
      ->check(CLI::Range(int64_t{0}, int64_t{86400}));
  app.add_option("--sim", sim,
                 "host the simulated plant in place of the registered server; SCENARIO is a "
                 "scenario file, \"default\" the built-in plant (also MORVANE_AGENT_SIM)")
      ->expected(0, 1)
      ->default_str("default");
  app.add_flag("--test-refuse-every-peer", settings.refuseEveryPeer,
               "for tests: count every peer as another user's and refuse it")
      ->group("");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? Morvane::agent::kExitDone : Morvane::agent::kExitUsage;
  }
  if (app.count("--parent") > 0) settings.parent = parent;
  settings.idle = std::chrono::seconds(idleSeconds);
  if (app.count("--sim") > 0 && (!sim || sim->empty())) sim = "default";
  if (!sim) {
    const char* fromEnvironment = std::getenv("MORVANE_AGENT_SIM");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') sim = fromEnvironment;
  }
  return Morvane::agent::runWithServer(sim, [&] { return Morvane::agent::serve(settings); });
}
