// The 32-bit tool's way to a served plant. This process holds the library itself and so cannot
// also hold Morvane::remote (the same classes); the same tool built over Morvane::remote,
// morvane-remote beside this program, does the command: it gets the same arguments (as an
// array, never through a shell) and the same standard streams and environment, and its exit
// status is this tool's.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "failure.h"
#include "server_choice.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace Morvane::cli {
namespace {

#ifdef _WIN32
constexpr const char* kRemoteToolName = "morvane-remote.exe";
#else
constexpr const char* kRemoteToolName = "morvane-remote";
#endif

Failure cannotStart(const std::string& plant, const std::filesystem::path& program) {
  return {ExitStatus::Connection,
          "--plant " + plant + ": cannot start " + program.string() +
              ", the tool that reaches a served plant (installed beside morvane)"};
}

[[noreturn]] void handOver(const std::string& plant, const std::vector<std::string>& commandLine) {
  const std::filesystem::path program = besideThisProgram(kRemoteToolName);
  std::vector<std::string> words{program.string()};
  if (!commandLine.empty()) words.insert(words.end(), commandLine.begin() + 1, commandLine.end());
  // Nothing of this process's own output may come after the other's.
  std::cout.flush();
  std::cerr.flush();
#ifdef _WIN32
  // Windows has no exec: this process waits and ends with the other's status.
  const std::optional<int> status = runToEnd(program, words);
  if (!status) throw cannotStart(plant, program);
  std::exit(*status);
#else
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // This process becomes the other program: the same process for a signal, Ctrl-C and a parent
  // that waits.
  ::execv(program.c_str(), argv.data());
  throw cannotStart(plant, program);
#endif
}

}  // namespace

ServerStarter toolServer(const std::vector<std::string>& commandLine) {
  return [commandLine](const ServerRequest& request, std::ostream& err) {
    if (request.plant) handOver(*request.plant, commandLine);
    return startServer(request, err);
  };
}

}  // namespace Morvane::cli
