// Several client processes on one agent that hosts the simulated plant: two at once on different
// CPUs, each with its own objects; a client killed while its objects are open has them released.
#include <chrono>
#include <string>
#include <vector>

#include "agent_process.h"
#include "child_process.h"
#include "remote_fixture.h"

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

}  // namespace
}  // namespace Morvane
