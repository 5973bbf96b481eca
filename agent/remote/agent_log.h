// The log that the agents started by clients write: kept small, and read for a started agent's
// own last line when it ends before it serves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Morvane::remote {

// Moves a log of more than 1 MiB to FILE.old (replacing an older one) before an agent is
// started, so that the log stays small.
void keepAgentLogSmall(const std::filesystem::path& log);

// The last line that the agent of process `pid` wrote to `log`, or to its older part, without
// its "morvane-agent[PID]: " prefix and a leading "not started: "; empty when it wrote none.
std::string lastLineOfAgent(const std::filesystem::path& log, int64_t pid);

}  // namespace Morvane::remote
