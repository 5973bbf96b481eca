// The agent process: listens on this user's endpoint, serves each client on a thread of its own
// set up for COM, and ends once its last client has gone and the idle time has passed, when the
// process that started it ends, or on a termination signal.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "host/client_limits.h"

namespace Morvane::agent {

struct AgentSettings {
  // The endpoint name (see transport::endpointName).
  std::string endpoint;
  // The process that started this agent: the agent ends as soon as it is gone.
  std::optional<int64_t> parent;
  std::chrono::milliseconds idle{10000};
  ClientLimits limits;
  // Test seam: every peer counts as another user's and is refused (a second user cannot be
  // made where the tests run). It can only refuse, never admit.
  bool refuseEveryPeer = false;
};

// Exit statuses of morvane-agent.
inline constexpr int kExitDone = 0;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitEndpointServed = 3;
inline constexpr int kExitFailed = 4;

// Serves until one of the ends above; returns the exit status. Writes one line per event
// (start, refusal, dropped client, end) to standard error.
int serve(const AgentSettings& settings);

// One line to standard error, prefixed with the program's name and process number.
void log(const std::string& line);

// Makes standard error append to `file` (created for this user alone). False, after a line on
// standard error, when it cannot be opened.
bool logTo(const std::string& file);

}  // namespace Morvane::agent
