// What Morvane::remote adds to Morvane's API: the one exception for a failure of the agent that
// carries the calls, and the settings for reaching it. Programs that link Morvane::remote use the
// ten classes exactly as with the in-process library; nothing else changes.
//
// With Morvane::remote, pESComm() and pESCommW() return an opaque token that names the server
// object in the agent: it is not null while the wrapper is live, it is no address, and it must
// never be dereferenced or handed to the server.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Morvane {

// The agent could not be reached or started, refused this client, gave no answer within the
// call time limit, ended, or sent an answer that makes no sense. kind() says which, and the
// message says what happened and the operation that met it. The wrappers of a connection that
// has ended raise it for every call but Dispose; new wrappers open a new connection.
class AgentError : public std::runtime_error {
 public:
  enum class Kind {
    // No agent could be reached, nor started (no program, switched off, no answer in time, an
    // endpoint of another user, a directory that is not this user's own).
    unreachable,
    // The agent that this client started ended before it served (AgentStartError).
    notStarted,
    // The agent answered and refused this client (another protocol version, its connection
    // limit, another user); the message gives its reason, its log may say more.
    refusing,
    // The agent gave no answer within the call time limit: it is slow or hangs. The connection
    // is given up; the agent may still run.
    slow,
    // The agent was ending when this client came and no new one could take its place (starting
    // one is switched off, or none served within the start time limit).
    dying,
    // The agent ended (or was ended) while this client used it: the connection broke, or it had
    // broken before this call.
    stopped,
    // The other end answered what no Morvane agent answers.
    garbled,
  };

  AgentError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const noexcept { return kind_; }

 private:
  Kind kind_;
};

// An agent that this client started ended before it served. status() is its exit status (2: its
// command line or its simulated plant's scenario was refused; docs/agent.md lists them) and
// reason() the agent's own last line, for example "plant.json:3:7: ..." for a scenario that does
// not load, or empty when it wrote none. what() says both, after the operation.
class AgentStartError : public AgentError {
 public:
  AgentStartError(const std::string& message, int status, const std::string& reason)
      : AgentError(Kind::notStarted, message), status_(status), reason_(reason) {}
  int status() const noexcept { return status_; }
  const char* reason() const noexcept { return reason_.what(); }

 private:
  int status_;
  std::runtime_error reason_;  // shares its text between copies, which cannot throw
};

struct AgentOptions {
  // The agent program to start when none answers. Empty: MORVANE_AGENT, else morvane-agent in
  // the directory of the running program, else in the bin directory of the installation this
  // client was built for. Never one found on the search path or in the current directory.
  std::string executable;
  // The endpoint name. Empty: MORVANE_AGENT_ENDPOINT, else "agent".
  std::string endpoint;
  // Start the agent when none answers; otherwise only use a running one.
  bool startAgent = true;
  // How long one call may take before the connection is given up. Zero: MORVANE_AGENT_TIMEOUT_MS,
  // else 60 seconds, more than any call of the server needs, the access wait included.
  std::chrono::milliseconds callTimeLimit{0};
  // How long starting the agent may take.
  std::chrono::milliseconds startTimeLimit{10000};

  // What follows is for the agent that this client starts; an agent that serves already is used
  // as it is.

  // How long it stays after its last client has gone, whoever started it (0 to 86,400 s). None:
  // the agent's own default, 10 seconds.
  std::optional<std::chrono::milliseconds> idleTime;
  // End it as soon as this process ends (its --parent), even while other programs use it.
  bool endWithThisProcess = false;
  // The simulated plant that it hosts in place of the registered server: "default" for the
  // built-in plant, else the path of a scenario file. Empty: MORVANE_AGENT_SIM of this
  // process's environment, else the registered server.
  std::string simulatedPlant;
  // Further arguments of its command line, after those the options above give, for example
  // {"--sim-tick-ms", "0"} (docs/agent.md lists them). One that it refuses makes it end at its
  // start: AgentStartError with status 2.
  std::vector<std::string> agentArguments;
};

// Settings for the connections opened after this call (the first factory call opens one).
void setAgentOptions(const AgentOptions& options);

// Opens this process's connection now, starting the agent when none answers, rather than at the
// first factory call, so that a program learns at its start whether the agent can serve it.
// AgentError (AgentStartError for a started agent that ended) when it cannot; nothing when the
// connection is already open.
void connectAgent();

}  // namespace Morvane
