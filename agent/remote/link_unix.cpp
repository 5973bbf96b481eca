// Reaching the agent on Linux: its Unix domain socket with the serving user checked through the
// kernel, and the agent started with posix_spawn.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "remote/connect.h"
#include "remote/link.h"

extern char** environ;

namespace Morvane::remote {

namespace {

// How a started agent is set up: no part of the client's terminal. Its standard input and
// output are the null device, its standard error the started agents' log, and it has a process
// group of its own, so the terminal's Ctrl-C reaches the client alone.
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

}  // namespace

struct AgentEndpoint::State {
  std::string name;
  transport::Endpoint endpoint;
};

AgentEndpoint::AgentEndpoint(const std::string& name)
    : state_(std::make_unique<State>(State{name, transport::userEndpoint(name)})) {}

AgentEndpoint::~AgentEndpoint() = default;

std::string AgentEndpoint::where() const { return state_->endpoint.socket; }

std::optional<transport::Stream> AgentEndpoint::tryConnect(asio::io_context& io) const {
  try {
    return transport::connectToAgent(io, state_->name);
  } catch (const transport::TransportError& error) {
    throw LinkError(error.what());
  }
}

struct StartedAgent::State {
  pid_t pid = 0;
  int64_t startedPid = 0;
  int exitStatus = -1;
};

StartedAgent::StartedAgent(const std::vector<std::string>& arguments,
                           const std::filesystem::path& log)
    : state_(std::make_unique<State>()) {
  const std::string& program = arguments.front();
  if (::access(program.c_str(), X_OK) != 0) {
    throw LinkError("cannot start the agent " + program + ": " + std::strerror(errno));
  }
  std::vector<std::string> words = arguments;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const SpawnSetup setup(log.string());
  const int error = ::posix_spawn(&state_->pid, program.c_str(), setup.actions(),
                                  setup.attributes(), argv.data(), environ);
  if (error != 0) {
    throw LinkError("cannot start the agent " + program + ": " + std::strerror(error));
  }
  state_->startedPid = state_->pid;
}

StartedAgent::~StartedAgent() = default;

int StartedAgent::ended() {
  int status = 0;
  if (state_->pid > 0 && ::waitpid(state_->pid, &status, WNOHANG) == state_->pid) {
    state_->pid = 0;
    state_->exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return state_->exitStatus;
}

int64_t StartedAgent::id() const { return state_->startedPid; }

int64_t currentProcessId() { return ::getpid(); }

std::string selfDirectory() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw LinkError("cannot find the running program's directory: " + error.message());
  return self.parent_path().string();
}

}  // namespace Morvane::remote
