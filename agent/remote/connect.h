// Reaching the agent, the platform's part of a link: a connected stream to the agent of
// `options`, whose server runs as this user, starting the agent first when none answers.
#pragma once

#include <asio/io_context.hpp>

#include <cstdint>
#include <filesystem>
#include <string>

#include <morvane/agent.h>

#include "transport/endpoint.h"

namespace Morvane::remote {

// LinkError when no agent can be reached or started, or the endpoint is another user's.
transport::Stream connectToAgent(asio::io_context& io, const AgentOptions& options);

// The agent program to start: the option, else MORVANE_AGENT, else morvane-agent (.exe on
// Windows) in the running program's directory, which `selfDirectory` names, else in the
// installation's program directory (findAgentProgram).
std::string agentProgram(const AgentOptions& options, const std::string& selfDirectory);

// Status 3 of a started agent: another agent won the race to serve the endpoint.
inline constexpr int kAnotherAgentServes = 3;

// Raises AgentStartFailure for the agent `program` of process `pid`, which ended with `status`
// before it served, with its last line from the started agents' `log`.
[[noreturn]] void startedAgentEnded(const std::string& program, int status, int64_t pid,
                                    const std::filesystem::path& log);

}  // namespace Morvane::remote
