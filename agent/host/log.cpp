// The agent's log: one line per event on standard error, which a file may take the place of.
#include <cstdio>
#include <mutex>
#include <string>

#include "host/agent.h"

#ifdef _WIN32
#include <process.h>
#define MORVANE_GETPID _getpid
#else
#include <sys/stat.h>
#include <unistd.h>
#define MORVANE_GETPID getpid
#endif

namespace Morvane::agent {

namespace {
// The one lock of the process's log, shared by every thread that writes a line.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex logMutex;
}  // namespace

void log(const std::string& line) {
  // One write a line: agents that share a log file append whole lines, never pieces.
  const std::string text =
      "morvane-agent[" + std::to_string(MORVANE_GETPID()) + "]: " + line + "\n";
  const std::lock_guard lock(logMutex);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

bool logTo(const std::string& file) {
#ifndef _WIN32
  // Readable by this user alone; the mask is the agent's own from here on (everything it makes
  // is for this user alone).
  ::umask(077);
#endif
  // Tried first, so that a file that cannot be opened leaves standard error as it was.
  std::FILE* probe = std::fopen(file.c_str(), "a");
  if (probe == nullptr) {
    log("not started: cannot open the log file " + file);
    return false;
  }
  std::fclose(probe);
  return std::freopen(file.c_str(), "a", stderr) != nullptr;
}

}  // namespace Morvane::agent
