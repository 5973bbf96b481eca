// Which morvane-agent a client starts: the one it is told to use, else the one installed beside
// the running program, else the one in the installation's program directory. Never one that
// the search path or the current directory happens to hold.
#pragma once

#include <string>

#include <morvane/agent.h>

namespace Morvane::remote {

#ifdef _WIN32
inline constexpr const char* kAgentProgramName = "morvane-agent.exe";
#else
inline constexpr const char* kAgentProgramName = "morvane-agent";
#endif

// The agent program for `options`: AgentOptions::executable, else `configured` (the value of
// MORVANE_AGENT, may be null), else morvane-agent (.exe on Windows) in `selfDirectory` when it
// is there, else in `installedDirectory` when that is an absolute path and holds it. A name
// that is told but not rooted is taken from the current directory, as told. LinkError when
// neither directory holds the program.
std::string findAgentProgram(const AgentOptions& options, const char* configured,
                             const std::string& selfDirectory,
                             const std::string& installedDirectory);

}  // namespace Morvane::remote
