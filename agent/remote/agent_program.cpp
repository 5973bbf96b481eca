// The agent program's search, with paths in UTF-8 as the rest of the client keeps them.
#include "remote/agent_program.h"

#include <filesystem>
#include <system_error>

#include "remote/link.h"

namespace Morvane::remote {

namespace {

namespace fs = std::filesystem;

fs::path fromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string toUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// A program the caller named: as given when rooted, else in the current directory.
std::string toldProgram(const std::string& name) {
  const fs::path path = fromUtf8(name);
  if (path.has_root_directory()) return name;
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return error ? name : toUtf8(absolute);
}

bool holdsProgram(const fs::path& directory) {
  std::error_code error;
  return fs::is_regular_file(directory / kAgentProgramName, error);
}

}  // namespace

std::string findAgentProgram(const AgentOptions& options, const char* configured,
                             const std::string& selfDirectory,
                             const std::string& installedDirectory) {
  if (!options.executable.empty()) return toldProgram(options.executable);
  if (configured != nullptr && *configured != '\0') return toldProgram(configured);
  const fs::path beside = fromUtf8(selfDirectory);
  if (!selfDirectory.empty() && holdsProgram(beside)) return toUtf8(beside / kAgentProgramName);
  const fs::path installed = fromUtf8(installedDirectory);
  // A relative directory would be one of the current directory, which is never searched.
  if (installed.is_absolute() && holdsProgram(installed))
    return toUtf8(installed / kAgentProgramName);
  throw LinkError(std::string("no agent program: ") + kAgentProgramName + " is neither in " +
                  selfDirectory + " (beside this program) nor in " + installedDirectory +
                  " (the installation's programs); name it with AgentOptions::executable or "
                  "MORVANE_AGENT");
}

}  // namespace Morvane::remote
