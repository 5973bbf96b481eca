// The server of the tool built over Morvane::remote: the simulated plant, or on Windows the
// registered server, hosted by morvane-agent (a 64-bit process cannot load the server itself).
#include "server_choice.h"

#include <morvane/agent.h>
#include <morvane/sim/result_codes.h>

#include <cstdlib>
#include <string_view>

#include "failure.h"
#include "runtime_message.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace Morvane::cli {
namespace {

#ifdef _WIN32
constexpr bool kRegisteredServerExists = true;

long processId() { return _getpid(); }
#else
constexpr bool kRegisteredServerExists = false;

long processId() { return getpid(); }
#endif

// The agent sets up its own threads for COM. A code has the simulator's text for the simulated
// plant and else the runtime's, as in the 32-bit tool.
class ThroughAgent final : public Server {
 public:
  explicit ThroughAgent(bool simulated) : simulated_(simulated) {}
  bool simulated() const override { return simulated_; }
  std::string describe(int32_t code) const override {
    const std::string_view text = simulated_ ? sim::describeResult(code) : std::string_view();
    return text.empty() ? runtimeMessage(code) : std::string(text);
  }

 private:
  bool simulated_;
};

// Status 2 of morvane-agent: its command line or its scenario was refused.
constexpr int kAgentRefusedItsStart = 2;

// Starts the agent now, so that a scenario that does not load is the same failure as in the
// 32-bit tool (its FILE:LINE:COLUMN line, exit status 2) and an agent that cannot serve is one
// of the connection (exit status 3).
void connectNow() {
  try {
    connectAgent();
  } catch (const AgentStartError& error) {
    if (error.status() == kAgentRefusedItsStart && *error.reason() != '\0')
      throw UsageError(error.reason());
    throw Failure(ExitStatus::Connection, error.what());
  } catch (const AgentError& error) {
    throw Failure(ExitStatus::Connection, error.what());
  }
}

}  // namespace

std::unique_ptr<Server> startServer(const ServerRequest& request, std::ostream& err) {
  if (request.plant) {
    // A plant that `morvane plant serve` serves: reached, never started here.
    AgentOptions options;
    options.endpoint = "plant-" + *request.plant;
    options.startAgent = false;
    setAgentOptions(options);
    try {
      connectAgent();
    } catch (const AgentError& error) {
      throw Failure(ExitStatus::Connection, "the plant " + *request.plant +
                                                " is not served (morvane plant serve --name " +
                                                *request.plant + " serves it): " + error.what());
    }
    err << "morvane: using the served plant " << *request.plant << '\n';
    return std::make_unique<ThroughAgent>(true);
  }
  if (kRegisteredServerExists && !request.simulate) return std::make_unique<ThroughAgent>(false);
  // An endpoint of this process's own makes that a new agent, with a fresh plant of the request's
  // scenario, which ends with the tool as the in-process plant does; a running agent of the
  // registered server is never used.
  AgentOptions options;
  options.endpoint = "morvane-cli-" + std::to_string(processId());
  options.simulatedPlant = request.scenario ? *request.scenario : std::string("default");
  options.endWithThisProcess = true;
  setAgentOptions(options);
  connectNow();
  if (!kRegisteredServerExists)
    err << "morvane: this build has no registered server; using the simulated plant ("
        << (request.scenario ? *request.scenario : std::string("built-in default"))
        << ") in morvane-agent\n";
  return std::make_unique<ThroughAgent>(true);
}

// This tool reaches a served plant itself.
ServerStarter toolServer(const std::vector<std::string>& /*commandLine*/) { return startServer; }

}  // namespace Morvane::cli
