// Runs the tool built over Morvane::remote in this process against the simulated plant that
// morvane-agent hosts, and collects what it printed.
#pragma once

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "app.h"
#include "server_choice.h"

namespace Morvane::cli::test {

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

struct ToolRun {
  // The plant lives in the agent, whose clock the client cannot step between watch rounds.
  static constexpr bool kStepsThePlant = false;

  Ran operator()(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    std::istringstream in;
    Console console(out, err, in, false, false);
    const auto time = std::chrono::system_clock::time_point(std::chrono::seconds(1798156800));
    console.now = [time] { return time; };
    console.wait = [](std::chrono::milliseconds) {};
    std::vector<std::string> argv{"morvane"};
    argv.insert(argv.end(), args.begin(), args.end());
    Ran ran;
    // The tool's own server choice, of the simulated plant as the in-process cases drive it
    // (a Windows build would otherwise use the registered server); its note on standard error
    // is no part of the transcript.
    ran.status = run(argv, console, [](const ServerRequest& request, std::ostream&) {
      ServerRequest simulated = request;
      simulated.simulate = true;
      std::ostringstream note;
      return startServer(simulated, note);
    });
    ran.out = out.str();
    ran.err = err.str();
    return ran;
  }
};

}  // namespace Morvane::cli::test
