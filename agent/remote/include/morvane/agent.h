// What Morvane::remote adds to Morvane's API: the one exception for a failure of the agent that
// carries the calls, and the settings for reaching it. Programs that link Morvane::remote use the
// ten classes exactly as with the in-process library; nothing else changes.
//
// With Morvane::remote, pESComm() and pESCommW() return an opaque token that names the server
// object in the agent: it is not null while the wrapper is live, it is no address, and it must
// never be dereferenced or handed to the server.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>

namespace Morvane {

// The agent could not be reached or started, refused this client's protocol version, broke the
// connection, gave no answer within the call time limit, or sent an answer that makes no sense.
// The message says which, and the operation that met it. The wrappers of a connection that has
// ended raise it for every call but Dispose; new wrappers open a new connection.
class AgentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An agent that this client started ended before it served. status() is its exit status (2: its
// command line or its simulated plant's scenario was refused; docs/agent.md lists them) and
// reason() the agent's own last line, for example "plant.json:3:7: ..." for a scenario that does
// not load, or empty when it wrote none. what() says both, after the operation.
class AgentStartError : public AgentError {
 public:
  AgentStartError(const std::string& message, int status, const std::string& reason)
      : AgentError(message), status_(status), reason_(reason) {}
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
};

// Settings for the connections opened after this call (the first factory call opens one).
void setAgentOptions(const AgentOptions& options);

// Opens this process's connection now, starting the agent when none answers, rather than at the
// first factory call, so that a program learns at its start whether the agent can serve it.
// AgentError (AgentStartError for a started agent that ended) when it cannot; nothing when the
// connection is already open.
void connectAgent();

}  // namespace Morvane
