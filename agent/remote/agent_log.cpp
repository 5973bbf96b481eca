// Keeping the started agents' log small, and finding one agent's last line in it.
#include "remote/agent_log.h"

#include <fstream>
#include <string_view>
#include <system_error>

namespace Morvane::remote {

namespace {

constexpr std::uintmax_t kLogLimit = 1024 * 1024;

std::filesystem::path olderPart(const std::filesystem::path& log) {
  std::filesystem::path older = log;
  older += ".old";
  return older;
}

// The last line of `path` that starts with `prefix`, without it; empty when there is none.
std::string lastLineWith(const std::filesystem::path& path, const std::string& prefix) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  std::string found;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with(prefix)) found = line.substr(prefix.size());
  }
  return found;
}

}  // namespace

void keepAgentLogSmall(const std::filesystem::path& log) {
  std::error_code error;
  if (std::filesystem::file_size(log, error) > kLogLimit && !error) {
    std::filesystem::rename(log, olderPart(log), error);
  }
}

std::string lastLineOfAgent(const std::filesystem::path& log, int64_t pid) {
  const std::string prefix = "morvane-agent[" + std::to_string(pid) + "]: ";
  std::string line = lastLineWith(log, prefix);
  // Another client may have moved the log on since the agent wrote it.
  if (line.empty()) line = lastLineWith(olderPart(log), prefix);
  constexpr std::string_view notStarted = "not started: ";
  if (line.starts_with(notStarted)) line.erase(0, notStarted.size());
  return line;
}

}  // namespace Morvane::remote
