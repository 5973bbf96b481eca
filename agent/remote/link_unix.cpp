// The link on a Unix domain socket: connect or start the agent, check the serving user and the
// greeting, and exchange messages within the call time limit.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "protocol/handshake.h"
#include "remote/link.h"
#include "transport/endpoint.h"

extern char** environ;

namespace Morvane::remote {

namespace {

using Protocol = asio::local::stream_protocol;
using namespace std::chrono_literals;

std::atomic<uint32_t> announcedVersion{protocol::kProtocolVersion};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::chrono::milliseconds callTimeLimit(const AgentOptions& options) {
  if (options.callTimeLimit.count() > 0) return options.callTimeLimit;
  const std::string configured = environment("MORVANE_AGENT_TIMEOUT_MS");
  if (!configured.empty()) {
    char* end = nullptr;
    const long long value = std::strtoll(configured.c_str(), &end, 10);
    if (*end == '\0' && value > 0) return std::chrono::milliseconds(value);
  }
  return 60s;
}

std::string agentProgram(const AgentOptions& options) {
  if (!options.executable.empty()) return options.executable;
  const std::string configured = environment("MORVANE_AGENT");
  if (!configured.empty()) return configured;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw LinkError("cannot find the running program's directory: " + error.message());
  return (self.parent_path() / "morvane-agent").string();
}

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

void announceProtocolVersionForTests(uint32_t version) { announcedVersion = version; }

struct Link::State {
  asio::io_context io;
  transport::Stream stream{io};
  std::chrono::milliseconds limit{};

  bool tryConnect(const std::string& path) {
    std::error_code error;
    stream = transport::Stream(io);
    stream.connect(Protocol::endpoint(path), error);
    if (error) return false;
    // An agent that this process starts later must not hold this end of the connection open.
    ::fcntl(stream.native_handle(), F_SETFD, FD_CLOEXEC);
    return true;
  }

  void connect(const AgentOptions& options) {
    const transport::Endpoint endpoint =
        transport::userEndpoint(transport::endpointName(options.endpoint));
    if (tryConnect(endpoint.socket)) return;
    if (!options.startAgent) {
      throw LinkError("no agent serves " + endpoint.socket + " (starting one is switched off)");
    }
    const std::string program = agentProgram(options);
    auto agent = std::make_unique<StartedAgent>(program, transport::endpointName(options.endpoint));
    StartedAgent& started = *agent;
    startedAgents().push_back(std::move(agent));
    const auto deadline = std::chrono::steady_clock::now() + options.startTimeLimit;
    for (;;) {
      if (tryConnect(endpoint.socket)) return;
      const int status = started.ended();
      // Status 3: another agent won the race to serve the endpoint; it answers soon.
      if (status >= 0 && status != 3) {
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

  void checkPeer() {
    const uint32_t peer = transport::peerUser(stream);
    if (peer != transport::ownUser()) {
      throw LinkError("the agent endpoint is served by user " + std::to_string(peer) +
                      ", not by this user");
    }
  }

  void greet() {
    protocol::Writer hello(protocol::kHelloFields);
    protocol::writeHello(hello, {announcedVersion.load()});
    std::vector<uint8_t> answer;
    try {
      answer = exchange(hello.finish());
    } catch (const LinkError& error) {
      throw LinkError(std::string(error.what()) +
                      " at the greeting: it refuses this client (its log says why)");
    }
    protocol::Welcome welcome;
    try {
      protocol::Reader reader(answer);
      welcome = protocol::readWelcome(reader);
    } catch (const protocol::ProtocolError& error) {
      throw LinkError(std::string("the endpoint answered as no Morvane agent: ") + error.what());
    }
    if (!welcome.accepted) throw LinkError("the agent refused this client: " + welcome.reason);
  }

  std::vector<uint8_t> exchange(std::span<const uint8_t> message) {
    std::error_code failure;
    std::string problem;
    bool answered = false;
    std::array<uint8_t, protocol::kLengthBytes> prefix{};
    std::vector<uint8_t> payload;
    asio::async_write(stream, asio::buffer(message.data(), message.size()),
                      [&](std::error_code error, std::size_t) {
                        if (error && !failure) failure = error;
                      });
    asio::async_read(stream, asio::buffer(prefix), [&](std::error_code error, std::size_t) {
      if (error) {
        failure = error;
        return;
      }
      try {
        payload.resize(protocol::payloadLength(prefix));
      } catch (const protocol::ProtocolError& refused) {
        problem = refused.what();
        return;
      }
      asio::async_read(stream, asio::buffer(payload), [&](std::error_code rest, std::size_t) {
        if (rest) {
          failure = rest;
        } else {
          answered = true;
        }
      });
    });
    io.restart();
    io.run_for(limit);
    if (answered) return payload;
    const bool timedOut = !failure && problem.empty();
    // Ends what is still under way, so that no handler outlives this call's variables.
    std::error_code ignored;
    stream.close(ignored);
    io.restart();
    io.poll();
    if (timedOut) {
      throw LinkError("no answer from the agent within " + std::to_string(limit.count()) + " ms");
    }
    if (!problem.empty()) throw LinkError("the agent's answer broke the protocol: " + problem);
    if (failure == asio::error::eof || failure == asio::error::connection_reset ||
        failure == asio::error::broken_pipe) {
      throw LinkError("the agent closed the connection (" + failure.message() + ")");
    }
    throw LinkError("the connection to the agent broke: " + failure.message());
  }
};

Link::Link(const AgentOptions& options) : state_(std::make_unique<State>()) {
  state_->limit = callTimeLimit(options);
  try {
    state_->connect(options);
    state_->checkPeer();
  } catch (const transport::TransportError& error) {
    throw LinkError(error.what());
  }
  state_->greet();
}

Link::~Link() = default;

std::vector<uint8_t> Link::exchange(std::span<const uint8_t> message) {
  return state_->exchange(message);
}

}  // namespace Morvane::remote
