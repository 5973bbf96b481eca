// Reaching the agent on Linux: its Unix domain socket, starting it with posix_spawn when none
// answers, and the serving user checked through the kernel.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "remote/agent_log.h"
#include "remote/connect.h"
#include "remote/link.h"
#include "transport/endpoint.h"

extern char** environ;

namespace Morvane::remote {

namespace {

using Protocol = asio::local::stream_protocol;
using namespace std::chrono_literals;

// How a started agent is set up: no part of the client's terminal. Its standard input and
// output are the null device, its standard error the started agents' log, and it has a process
// group of its own, so the terminal's Ctrl-C reaches the client alone (the agent ends with it).
class SpawnSetup {
 public:
  explicit SpawnSetup(const std::string& log) {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
    ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions_, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                       0600);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes_, 0);
  }
  ~SpawnSetup() {
    ::posix_spawnattr_destroy(&attributes_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

// A started agent, reaped when it ends.
class StartedAgent {
 public:
  StartedAgent(const std::string& program, const std::string& endpoint,
               const std::filesystem::path& log)
      : program_(program), log_(log) {
    if (::access(program.c_str(), X_OK) != 0) {
      throw LinkError("cannot start the agent " + program + ": " + std::strerror(errno));
    }
    const std::string parent = std::to_string(::getpid());
    std::array<std::string, 6> arguments{program, "--endpoint", endpoint, "--parent", parent};
    std::array<char*, 6> argv{};
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) argv[i] = arguments[i].data();
    keepAgentLogSmall(log);
    const SpawnSetup setup(log.string());
    const int error = ::posix_spawn(&pid_, program.c_str(), setup.actions(), setup.attributes(),
                                    argv.data(), environ);
    if (error != 0) {
      throw LinkError("cannot start the agent " + program + ": " + std::strerror(error));
    }
    startedPid_ = pid_;
  }

  // Raises AgentStartFailure when the agent has ended, unless another agent won the race to
  // serve the endpoint.
  void checkStillStarting() {
    const int status = ended();
    if (status >= 0 && status != kAnotherAgentServes) {
      startedAgentEnded(program_, status, startedPid_, log_);
    }
  }

  // The exit status once the agent has ended, else -1.
  int ended() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = 0;
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return exitStatus_;
  }

 private:
  std::string program_;
  std::filesystem::path log_;
  pid_t pid_ = 0;
  pid_t startedPid_ = 0;
  int exitStatus_ = -1;
};

// Agents this process started; each is reaped when it ends.
std::vector<std::unique_ptr<StartedAgent>>& startedAgents() {
  static std::vector<std::unique_ptr<StartedAgent>> agents;
  std::erase_if(agents, [](const auto& agent) { return agent->ended() >= 0; });
  return agents;
}

}  // namespace

namespace {

bool tryConnect(transport::Stream& stream, const std::string& path) {
  std::error_code error;
  stream.connect(Protocol::endpoint(path), error);
  if (error) return false;
  // An agent that this process starts later must not hold this end of the connection open.
  ::fcntl(stream.native_handle(), F_SETFD, FD_CLOEXEC);
  return true;
}

std::string selfDirectory() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw LinkError("cannot find the running program's directory: " + error.message());
  return self.parent_path().string();
}

void connectOrStart(transport::Stream& stream, const AgentOptions& options) {
  const std::string name = transport::endpointName(options.endpoint);
  const transport::Endpoint endpoint = transport::userEndpoint(name);
  if (tryConnect(stream, endpoint.socket)) return;
  if (!options.startAgent) {
    throw LinkError("no agent serves " + endpoint.socket + " (starting one is switched off)");
  }
  const std::string program = agentProgram(options, selfDirectory());
  auto agent = std::make_unique<StartedAgent>(program, name, transport::startedAgentLog());
  StartedAgent& started = *agent;
  startedAgents().push_back(std::move(agent));
  const auto deadline = std::chrono::steady_clock::now() + options.startTimeLimit;
  for (;;) {
    if (tryConnect(stream, endpoint.socket)) return;
    started.checkStillStarting();
    if (std::chrono::steady_clock::now() > deadline) {
      throw LinkError("the agent " + program + " did not answer at " + endpoint.socket +
                      " within " + std::to_string(options.startTimeLimit.count()) + " ms");
    }
    std::this_thread::sleep_for(10ms);
  }
}

}  // namespace

transport::Stream connectToAgent(asio::io_context& io, const AgentOptions& options) {
  transport::Stream stream(io);
  connectOrStart(stream, options);
  const uint32_t peer = transport::peerUser(stream);
  if (peer != transport::ownUser()) {
    throw LinkError("the agent endpoint is served by user " + std::to_string(peer) +
                    ", not by this user");
  }
  return stream;
}

}  // namespace Morvane::remote
