// The morvane executable: the process's own streams, terminals, clock and Ctrl-C for the tool.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define MORVANE_ISATTY _isatty
#define MORVANE_FILENO _fileno
#else
#include <unistd.h>
#define MORVANE_ISATTY isatty
#define MORVANE_FILENO fileno
#endif

#include "app.h"
#include "command_line.h"
#include "server_choice.h"

namespace {

// Set by the interrupt handler, which can reach nothing but a global.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int /*signal*/) { stopRequested = true; }

bool isTerminal(std::FILE* stream) { return MORVANE_ISATTY(MORVANE_FILENO(stream)) != 0; }

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, requestStop);
  Morvane::cli::Console console(std::cout, std::cerr, std::cin, isTerminal(stdin),
                                isTerminal(stderr));
  // A wait that ends early when the user stops the command.
  console.wait = [](std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (!stopRequested && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
          end - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
  };
  console.stopped = [] { return stopRequested.load(); };
  const std::vector<std::string> arguments = Morvane::cli::commandLineArguments(argc, argv);
  const Morvane::cli::ServerStarter starter = Morvane::cli::toolServer(arguments);
  return Morvane::cli::run(arguments, console, starter);
}
