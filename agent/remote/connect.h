// Reaching the agent: what each system provides (a try at its endpoint, a started agent
// process, the running program's directory), and what the client makes of it once for all
// systems (the agent's command line, the program to start, the end of a started agent).
#pragma once

#include <asio/io_context.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <morvane/agent.h>

#include "transport/endpoint.h"

namespace Morvane::remote {

// This user's endpoint of one name, as a client reaches it.
class AgentEndpoint {
 public:
  // TransportError when the endpoint cannot be used safely (a directory that is not the user's).
  explicit AgentEndpoint(const std::string& name);
  ~AgentEndpoint();
  AgentEndpoint(const AgentEndpoint&) = delete;
  AgentEndpoint& operator=(const AgentEndpoint&) = delete;

  // Where, for messages: the socket's path, or the pipe of the endpoint's name.
  std::string where() const;

  // A connection to the agent that serves the endpoint now, none when no agent answers there.
  // LinkError when its server runs as another user.
  std::optional<transport::Stream> tryConnect(asio::io_context& io) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// An agent process started with `arguments` (its program first), its standard input and output
// the null device and its standard error `log`, outside the client's terminal or console.
class StartedAgent {
 public:
  // LinkError when it cannot be started.
  StartedAgent(const std::vector<std::string>& arguments, const std::filesystem::path& log);
  ~StartedAgent();
  StartedAgent(const StartedAgent&) = delete;
  StartedAgent& operator=(const StartedAgent&) = delete;

  // The exit status once it has ended, else -1.
  int ended();
  int64_t id() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The directory of the running program; LinkError when it cannot be learned.
std::string selfDirectory();
int64_t currentProcessId();

// What became of a connection's greeting: welcomed, or closed by the agent before it answered.
// (A refusal or a greeting without an answer in time raise LinkError.)
enum class GreetingAnswer { welcomed, closed };
using Greeting = std::function<GreetingAnswer(transport::Stream)>;

// Connects to the agent of `options`, starting one when none answers or the one that answers
// was ending, until `greet` has it welcome the connection. LinkError when no agent serves,
// AgentStartFailure when the agent started here ended before it served.
void connectOrStart(asio::io_context& io, const AgentOptions& options, const Greeting& greet);

// The agent program to start: the option, else MORVANE_AGENT, else morvane-agent (.exe on
// Windows) in the running program's directory, which `selfDirectory` names, else in the
// installation's program directory (findAgentProgram).
std::string agentProgram(const AgentOptions& options, const std::string& selfDirectory);

// The command line of the agent that a client of `options` starts for endpoint `name`, the
// program first; `self` is the client's process number, for endWithThisProcess.
std::vector<std::string> agentCommand(const std::string& program, const std::string& name,
                                      const AgentOptions& options, int64_t self);

// Status 3 of a started agent: another agent serves the endpoint (or won the race to).
inline constexpr int kAnotherAgentServes = 3;

// Raises AgentStartFailure for the agent `program` of process `pid`, which ended with `status`
// before it served, with its last line from the started agents' `log`.
[[noreturn]] void startedAgentEnded(const std::string& program, int status, int64_t pid,
                                    const std::filesystem::path& log);

}  // namespace Morvane::remote
