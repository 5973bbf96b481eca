// Several client processes on one agent that hosts the simulated plant: two at once on different
// CPUs, each with its own objects; a client killed while its objects are open has them released.
// A shared agent's life: started on demand, it serves every client to the end whoever started
// it, a client that comes as it ends is served by a new one, and agents that start and end at
// once never serve one endpoint together.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agent_process.h"
#include "child_process.h"
#include "remote_fixture.h"
#include "transport/endpoint.h"

namespace Morvane {
namespace {

using namespace std::chrono_literals;
using testing::AgentProcess;
using testing::uniqueEndpoint;

// One run of the probe client (remote_probe.cpp) on `endpoint`, with its output in a file.
class Probe {
 public:
  Probe(const std::string& endpoint, const std::vector<std::string>& arguments)
      : output_(std::filesystem::temp_directory_path() /
                ("morvane-probe-" + endpoint + "-" + std::to_string(++count_) + ".out")),
        process_(command(arguments), {"MORVANE_AGENT_ENDPOINT=" + endpoint}, output_) {}
  ~Probe() {
    process_.kill();
    std::filesystem::remove(output_);
  }

  // The exit status once it has ended.
  int wait() { return process_.wait(); }
  void kill() { process_.kill(); }

  std::string output() const { return testing::fileText(output_); }

  bool says(const std::string& line, std::chrono::milliseconds limit = 10s) const {
    return testing::appears([this] { return output(); }, line, limit);
  }

 private:
  static std::vector<std::string> command(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{MORVANE_PROBE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
  }

  static inline int count_ = 0;
  std::filesystem::path output_;
  testing::ChildProcess process_;
};

TEST(Clients, TwoAtOnceOnDifferentCpusKeepToTheirOwn) {
  const std::string endpoint = uniqueEndpoint("two");
  const AgentProcess agent(endpoint, {"--sim", "default"});
  Probe first(endpoint, {"work", "192.168.3.39", "D300", "300"});
  Probe second(endpoint, {"work", "192.168.3.40", "D300", "300"});
  EXPECT_EQ(first.wait(), 0) << first.output();
  EXPECT_EQ(second.wait(), 0) << second.output();
  EXPECT_NE(first.output().find("ok"), std::string::npos);
  EXPECT_NE(second.output().find("ok"), std::string::npos);
}

TEST(Clients, AKilledClientsObjectsAreReleased) {
  const std::string endpoint = uniqueEndpoint("killed");
  const AgentProcess agent(endpoint, {"--sim", "default"});
  Probe holder(endpoint, {"hold", "192.168.3.39"});
  ASSERT_TRUE(holder.says("holding")) << holder.output();
  holder.kill();
  EXPECT_TRUE(agent.logs("releasing its 3 objects")) << agent.log();
  EXPECT_TRUE(agent.logs("simulated server objects alive: 0")) << agent.log();
}

TEST(Life, TheStarterLeavingFirstEndsNoOnesWork) {
  const std::string endpoint = uniqueEndpoint("starter");
  // The starter starts the agent on demand, then goes while the others work unequal amounts.
  Probe starter(endpoint, {"--idle-ms", "500", "hold", "192.168.3.39"});
  ASSERT_TRUE(starter.says("holding", 60s)) << starter.output();
  std::vector<std::unique_ptr<Probe>> workers;
  for (int i = 0; i < 12; ++i) {
    workers.push_back(std::make_unique<Probe>(
        endpoint,
        std::vector<std::string>{"work", i % 2 == 0 ? "192.168.3.39" : "192.168.3.40",
                                 "D" + std::to_string(400 + 2 * i), std::to_string(40 * (i + 1))}));
  }
  for (const auto& worker : workers) ASSERT_TRUE(worker->says("working", 60s)) << worker->output();
  starter.kill();
  for (const auto& worker : workers) {
    EXPECT_EQ(worker->wait(), 0) << worker->output();
    EXPECT_NE(worker->output().find("ok"), std::string::npos) << worker->output();
  }
}

// Whether the agent of `endpoint` has ended and taken its lock file (and on Linux its socket)
// with it, within a generous time.
bool endpointGone(const std::string& endpoint) {
#ifdef _WIN32
  const std::vector<std::filesystem::path> files{transport::endpointLockFile(endpoint)};
#else
  const transport::Endpoint where = transport::userEndpoint(endpoint);
  const std::vector<std::filesystem::path> files{where.lock, where.socket};
#endif
  return testing::appears(
      [&] {
        for (const auto& file : files) {
          if (std::filesystem::exists(file)) return std::string();
        }
        return std::string("gone");
      },
      "gone", 20s);
}

TEST(Life, AClientComingAsTheAgentEndsIsServedToTheEnd) {
  // Each agent ends as soon as its last client has gone: the next client comes as it ends.
  for (const auto delay : {0ms, 50ms}) {
    const std::string endpoint = uniqueEndpoint("ending");
    for (int round = 0; round < 5; ++round) {
      Probe first(endpoint, {"--idle-ms", "0", "work", "192.168.3.39", "D300", "3"});
      ASSERT_EQ(first.wait(), 0) << first.output();
      std::this_thread::sleep_for(delay);
      Probe next(endpoint, {"--idle-ms", "0", "work", "192.168.3.39", "D300", "3"});
      EXPECT_EQ(next.wait(), 0) << delay.count() << " ms, round " << round << ": " << next.output();
    }
    EXPECT_TRUE(endpointGone(endpoint)) << endpoint;
  }
}

// Agents that start and end at the same time on one endpoint, with a log of their own: a line
// "serving" is always followed by the same agent's "ended" before the next agent's "serving".
TEST(Life, AgentsStartingAndEndingTogetherNeverServeOneEndpointAtOnce) {
  const std::string endpoint = uniqueEndpoint("together");
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("morvane-agent-" + endpoint + ".log");
  for (int round = 0; round < 6; ++round) {
    std::vector<std::unique_ptr<testing::ChildProcess>> agents;
    for (int i = 0; i < 6; ++i) {
      agents.push_back(std::make_unique<testing::ChildProcess>(
          std::vector<std::string>{std::getenv("MORVANE_AGENT"), "--endpoint", endpoint,
                                   "--idle-ms", "0", "--log", log.string()},
          std::vector<std::string>{}, log.string() + std::to_string(i) + ".out"));
    }
    for (auto& agent : agents) {
      const int status = agent->wait();
      EXPECT_TRUE(status == 0 || status == 3) << status;
    }
  }
  const std::string lines = testing::fileText(log);
  std::size_t served = 0;
  bool serving = false;
  for (std::size_t at = lines.find("]: "); at != std::string::npos;
       at = lines.find("]: ", at + 1)) {
    if (lines.compare(at, 11, "]: serving ") == 0) {
      EXPECT_FALSE(serving) << "two agents served at once:\n" << lines;
      serving = true;
      ++served;
    } else if (lines.compare(at, 10, "]: ended: ") == 0) {
      serving = false;
    }
  }
  EXPECT_GE(served, 6u) << lines;
  EXPECT_TRUE(endpointGone(endpoint)) << endpoint;
  std::filesystem::remove(log);
  for (int i = 0; i < 6; ++i) std::filesystem::remove(log.string() + std::to_string(i) + ".out");
}

}  // namespace
}  // namespace Morvane
