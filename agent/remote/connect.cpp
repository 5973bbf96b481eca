// The client's connect-or-start loop, once for every system over its try at the endpoint: an
// agent that answers and welcomes this client is used; one that closes at the greeting was
// ending, and another is started in its place; an agent started here that finds another serving
// is simply waited past.
#include "remote/connect.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "remote/agent_log.h"
#include "remote/agent_program.h"
#include "remote/installation.h"
#include "remote/link.h"

namespace Morvane::remote {

namespace {

using namespace std::chrono_literals;

// Agents this process started; each is reaped once it has ended.
std::vector<std::unique_ptr<StartedAgent>>& startedAgents() {
  static std::vector<std::unique_ptr<StartedAgent>> agents;
  std::erase_if(agents, [](const auto& agent) { return agent->ended() >= 0; });
  return agents;
}

// An agent started here that ended so found another serving, or served (another client) and
// ended on idle before this one came: not a failure to start.
bool endedAsAnyAgentMay(int status) { return status == kAnotherAgentServes || status == 0; }

}  // namespace

std::string agentProgram(const AgentOptions& options, const std::string& selfDirectory) {
  return findAgentProgram(options, std::getenv("MORVANE_AGENT"), selfDirectory,
                          kInstalledProgramDirectory);
}

std::vector<std::string> agentCommand(const std::string& program, const std::string& name,
                                      const AgentOptions& options, int64_t self) {
  std::vector<std::string> words{program, "--endpoint", name};
  if (options.endWithThisProcess) words.insert(words.end(), {"--parent", std::to_string(self)});
  if (options.idleTime) {
    words.insert(words.end(), {"--idle-ms", std::to_string(options.idleTime->count())});
  }
  if (!options.simulatedPlant.empty()) words.insert(words.end(), {"--sim", options.simulatedPlant});
  words.insert(words.end(), options.agentArguments.begin(), options.agentArguments.end());
  return words;
}

void startedAgentEnded(const std::string& program, int status, int64_t pid,
                       const std::filesystem::path& log) {
  std::string reason = lastLineOfAgent(log, pid);
  std::string message =
      "the agent " + program + " ended at its start with status " + std::to_string(status);
  message += reason.empty() ? " (its log " + log.string() + " may say why)" : ": " + reason;
  throw AgentStartFailure(message, status, std::move(reason));
}

void connectOrStart(asio::io_context& io, const AgentOptions& options, const Greeting& greet) {
  const std::string name = transport::endpointName(options.endpoint);
  const AgentEndpoint endpoint(name);
  std::string program;
  StartedAgent* started = nullptr;
  bool closedAtGreeting = false;
  auto deadline = std::chrono::steady_clock::now() + options.startTimeLimit;
  for (;;) {
    if (std::optional<transport::Stream> stream = endpoint.tryConnect(io)) {
      if (greet(std::move(*stream)) == GreetingAnswer::welcomed) return;
      // Closed at the greeting: an agent that ends (it has taken its endpoint away, so the next
      // try finds none) or, when it is still there at the next try too, one that refuses.
      if (closedAtGreeting) {
        throw LinkError(LinkError::Kind::refusing,
                        "the agent closed the connection at the greeting (at " + endpoint.where() +
                            "): it refuses this client (its log says why)");
      }
      closedAtGreeting = true;
      continue;
    }
    if (!options.startAgent) {
      if (closedAtGreeting) {
        throw LinkError(LinkError::Kind::dying, "the agent at " + endpoint.where() +
                                                    " was ending when this client came "
                                                    "(starting one is switched off)");
      }
      throw LinkError("no agent serves " + endpoint.where() + " (starting one is switched off)");
    }
    closedAtGreeting = false;
    if (started == nullptr || endedAsAnyAgentMay(started->ended())) {
      // None yet, or the one started here found another agent that has ended since, or served
      // and ended before this client came.
      if (program.empty()) program = agentProgram(options, selfDirectory());
      const std::filesystem::path log = transport::startedAgentLog();
      keepAgentLogSmall(log);
      auto agent = std::make_unique<StartedAgent>(
          agentCommand(program, name, options, currentProcessId()), log);
      started = agent.get();
      startedAgents().push_back(std::move(agent));
    }
    if (const int status = started->ended(); status >= 0 && !endedAsAnyAgentMay(status)) {
      startedAgentEnded(program, status, started->id(), transport::startedAgentLog());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw LinkError("the agent " + program + " did not answer at " + endpoint.where() +
                      " within " + std::to_string(options.startTimeLimit.count()) + " ms");
    }
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace Morvane::remote
