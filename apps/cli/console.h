// What a command talks to: its streams, whether they are terminals, the clock and the wait
// between rounds. main() gives the process's own; tests give strings and a fixed clock.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>

namespace Morvane::cli {

struct Console {
  Console(std::ostream& output, std::ostream& error, std::istream& input, bool inTerminal = false,
          bool errTerminal = false)
      : out(output), err(error), in(input), inIsTerminal(inTerminal), errIsTerminal(errTerminal) {}

  std::ostream& out;
  std::ostream& err;
  std::istream& in;
  bool inIsTerminal = false;
  bool errIsTerminal = false;
  std::function<std::chrono::system_clock::time_point()> now = [] {
    return std::chrono::system_clock::now();
  };
  std::function<void(std::chrono::milliseconds)> wait = [](std::chrono::milliseconds) {};
  // True once the user asked a long-running command to stop (Ctrl-C).
  std::function<bool()> stopped = [] { return false; };
};

}  // namespace Morvane::cli
