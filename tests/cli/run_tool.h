// Runs the tool in this process against a simulated plant and collects what it printed.
#pragma once

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <morvane/sim/plant.h>

#include "app.h"
#include "server_choice.h"

namespace Morvane::cli::test {

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

struct ToolRun {
  // The plant the tool drives; the default plant unless a test sets another.
  std::shared_ptr<sim::Plant> plant = sim::Plant::makeDefault();
  // Typed at the confirmation prompt, and whether standard input is a terminal.
  std::string typed;
  bool terminal = false;
  // Called for each wait between watch rounds, after the clock moved on.
  std::function<void(sim::Plant&)> betweenRounds = [](sim::Plant&) {};

  // Another server choice for every run than the plant above, when set.
  ServerStarter otherServer;

  // The server of every run: the plant above, unless otherServer is set.
  ServerStarter starter() const {
    if (otherServer) return otherServer;
    return [plant = plant](const ServerRequest&, std::ostream&) { return simulatedServer(plant); };
  }

  Ran operator()(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    std::istringstream in(typed);
    Console console(out, err, in, terminal, false);
    auto time = std::chrono::system_clock::time_point(std::chrono::seconds(1798156800));
    console.now = [&time] { return time; };
    console.wait = [&](std::chrono::milliseconds interval) {
      time += interval;
      betweenRounds(*plant);
    };
    std::vector<std::string> argv{"morvane"};
    argv.insert(argv.end(), args.begin(), args.end());
    Ran ran;
    ran.status = run(argv, console, starter());
    ran.out = out.str();
    ran.err = err.str();
    return ran;
  }
};

}  // namespace Morvane::cli::test
