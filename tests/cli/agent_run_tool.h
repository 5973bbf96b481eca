// Runs the tool built over Morvane::remote in this process against the simulated plant that
// morvane-agent hosts, and collects what it printed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app.h"
#include "plc.h"
#include "server_choice.h"

namespace Morvane::cli::test {

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// The agent's plant runs its own clock, one tick every kTick (the agent inherits the period
// from this process's environment). The default plant's counter D200 on the CPU at
// 192.168.3.39 counts the ticks: each wait between watch rounds lasts until it has counted one
// more, so each round sees the plant one tick on, as in the golden files, whatever the
// machine's speed. The first round comes well within the first tick.
class ToolRun {
 public:
  static constexpr std::chrono::milliseconds kTick{1000};

  ToolRun() {
#ifdef _WIN32
    _putenv_s("MORVANE_AGENT_SIM_TICK_MS", std::to_string(kTick.count()).c_str());
#else
    setenv("MORVANE_AGENT_SIM_TICK_MS", std::to_string(kTick.count()).c_str(), 1);
#endif
  }
  ~ToolRun() {
    counter_.reset();
    server_.reset();
  }
  ToolRun(const ToolRun&) = delete;
  ToolRun& operator=(const ToolRun&) = delete;

  // The tool's own server choice, of the simulated plant as the in-process cases drive it (a
  // Windows build would otherwise use the registered server); its note on standard error is no
  // part of the transcript.
  static ServerStarter starter() {
    return [](const ServerRequest& request, std::ostream&) {
      ServerRequest simulated = request;
      simulated.simulate = true;
      std::ostringstream note;
      return startServer(simulated, note);
    };
  }

  Ran operator()(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    std::istringstream in;
    Console console(out, err, in, false, false);
    auto time = std::chrono::system_clock::time_point(std::chrono::seconds(1798156800));
    console.now = [&time] { return time; };
    uint64_t ticks = 0;
    console.wait = [&](std::chrono::milliseconds interval) {
      time += interval;
      awaitTick(++ticks);
    };
    std::vector<std::string> argv{"morvane"};
    argv.insert(argv.end(), args.begin(), args.end());
    Ran ran;
    ran.status = run(argv, console, starter());
    ran.out = out.str();
    ran.err = err.str();
    return ran;
  }

 private:
  uint64_t countedTicks() {
    if (!counter_) {
      server_ = starter()(ServerRequest{true, std::nullopt, std::nullopt}, std::cerr);
      ECMOPEN parameters;
      parameters.lpszHostAddress = std::vector<uint8_t>{192, 168, 3, 39};
      counter_ = Plc::open(*server_, TextKind::Unicode, parameters);
    }
    return counter_->read("D200", 1, BlockForm{}).at(0);
  }

  // Returns once the plant has counted `ticks` ticks since it started.
  void awaitTick(uint64_t ticks) {
    const auto deadline = std::chrono::steady_clock::now() + 10 * kTick;
    uint64_t counted = countedTicks();
    while (counted < ticks && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      counted = countedTicks();
    }
    EXPECT_EQ(counted, ticks) << "the plant did not tick once a round";
  }

  std::unique_ptr<Server> server_;
  std::unique_ptr<Plc> counter_;
};

}  // namespace Morvane::cli::test
