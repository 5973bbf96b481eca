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

#include "remote/connect.h"
#include "remote/link.h"
#include "transport/endpoint.h"

extern char** environ;

namespace Morvane::remote {

namespace {

using Protocol = asio::local::stream_protocol;
using namespace std::chrono_literals;

// A started agent, reaped when it ends.
class StartedAgent {
 public:
  StartedAgent(const std::string& program, const std::string& endpoint) {
    if (::access(program.c_str(), X_OK) != 0) {
      throw LinkError("cannot start the agent " + program + ": " + std::strerror(errno));
    }
    const std::string parent = std::to_string(::getpid());
    std::array<std::string, 6> arguments{program, "--endpoint", endpoint, "--parent", parent};
    std::array<char*, 6> argv{};
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) argv[i] = arguments[i].data();
    const int error = ::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
      throw LinkError("cannot start the agent " + program + ": " + std::strerror(error));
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
  pid_t pid_ = 0;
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
  auto agent = std::make_unique<StartedAgent>(program, name);
  StartedAgent& started = *agent;
  startedAgents().push_back(std::move(agent));
  const auto deadline = std::chrono::steady_clock::now() + options.startTimeLimit;
  for (;;) {
    if (tryConnect(stream, endpoint.socket)) return;
    const int status = started.ended();
    if (status >= 0 && status != kAnotherAgentServes) {
      throw LinkError("the agent " + program + " ended at its start with status " +
                      std::to_string(status));
    }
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
