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
#include "under_valgrind.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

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

#ifndef _WIN32
// The lock file's identity check of a starting agent. It opens the endpoint's lock file, then
// locks it; when an ending agent removes the file in between and lets go, the lock taken is that
// of a file no name leads to, and the agent must lock the file of that name anew. The test plays
// the ending agent, and stops the starting one at its lock call (through ptrace) to make that
// moment: it holds the lock, waits for the agent's call, removes the file and lets go, and then
// lets the call go on. The agent must serve holding the lock of the file at the name, which the
// test then cannot take.
TEST(Life, AnAgentThatLockedARemovedLockFileLocksTheNamedOneAnew) {
  if (testing::underValgrind()) GTEST_SKIP() << "valgrind does not pass ptrace requests on";
  const std::string endpoint = uniqueEndpoint("inode");
  const transport::Endpoint where = transport::userEndpoint(endpoint);
  const int ending = ::open(where.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(ending, 0);
  ASSERT_EQ(::flock(ending, LOCK_EX), 0);
  const std::filesystem::path log =
      std::filesystem::temp_directory_path() / ("morvane-agent-" + endpoint + ".out");
  testing::ChildProcess agent(
      {std::getenv("MORVANE_AGENT"), "--endpoint", endpoint, "--idle-ms", "0"}, {}, log);
  const auto pid = static_cast<pid_t>(agent.id());
  ASSERT_EQ(::ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD), 0) << std::strerror(errno);
  ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // flock is system call 143 of i386 and 73 of x86-64 (AUDIT_ARCH_I386 = 0x40000003).
  bool atLock = false;
  for (int stops = 0; stops < 100000 && !atLock; ++stops) {
    ASSERT_EQ(::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr), 0);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
    __ptrace_syscall_info info{};
    ASSERT_GT(::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof(info), &info), 0);
    const uint64_t flock = info.arch == 0x40000003U ? 143 : 73;
    atLock = info.op == PTRACE_SYSCALL_INFO_ENTRY && info.entry.nr == flock;
  }
  ASSERT_TRUE(atLock);
  ::unlink(where.lock.c_str());
  ::close(ending);
  ASSERT_EQ(::ptrace(PTRACE_DETACH, pid, nullptr, nullptr), 0);

  ASSERT_TRUE(testing::appears([&] { return testing::fileText(log); }, "serving ", 20s))
      << testing::fileText(log);
  const int named = ::open(where.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(named, 0);
  EXPECT_NE(::flock(named, LOCK_EX | LOCK_NB), 0) << "the agent serves without the named lock";
  ::close(named);
  agent.kill();
  std::filesystem::remove(log);
  std::filesystem::remove(where.lock);
}
#endif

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
