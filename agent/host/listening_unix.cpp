// The agent's endpoint on Linux: a Unix domain socket guarded by a lock file, the peer's user
// checked on every connection, and the parent watched through getppid().
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <asio/steady_timer.hpp>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "host/listener.h"

namespace Morvane::agent {

namespace {

using Protocol = asio::local::stream_protocol;
constexpr auto kParentPoll = std::chrono::milliseconds(100);

// The lock file held for the agent's life; another holder means another agent serves.
class EndpointLock {
 public:
  explicit EndpointLock(const std::string& path)
      : descriptor_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (descriptor_ < 0) {
      throw transport::TransportError("cannot open " + path + ": " + std::strerror(errno));
    }
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
      ::close(descriptor_);
      throw EndpointServed("another agent serves " + path.substr(0, path.size() - 5) + ".sock");
    }
  }
  ~EndpointLock() { ::close(descriptor_); }
  EndpointLock(const EndpointLock&) = delete;
  EndpointLock& operator=(const EndpointLock&) = delete;

 private:
  int descriptor_;
};

// A socket left by an agent that died: the lock shows that none serves it now.
std::string withoutStaleSocket(const std::string& socket) {
  ::unlink(socket.c_str());
  return socket;
}

}  // namespace

struct ListeningEndpoint::State {
  State(asio::io_context& io, const AgentSettings& served)
      : settings(served),
        endpoint(transport::userEndpoint(transport::endpointName(served.endpoint))),
        lock(endpoint.lock),
        acceptor(io, Protocol::endpoint(withoutStaleSocket(endpoint.socket))) {
    ::chmod(endpoint.socket.c_str(), 0600);
  }
  ~State() { ::unlink(endpoint.socket.c_str()); }

  const AgentSettings& settings;
  transport::Endpoint endpoint;
  EndpointLock lock;
  Protocol::acceptor acceptor;
};

ListeningEndpoint::ListeningEndpoint(asio::io_context& io, const AgentSettings& settings)
    : state_(std::make_unique<State>(io, settings)) {}

ListeningEndpoint::~ListeningEndpoint() = default;

std::string ListeningEndpoint::where() const { return state_->endpoint.socket; }

void ListeningEndpoint::acceptNext(
    std::function<void(transport::Stream)> admitted,
    std::function<void(const std::string& problem, bool backOff)> dropped) {
  state_->acceptor.async_accept(
      [this, admitted = std::move(admitted), dropped = std::move(dropped)](
          std::error_code error, transport::Stream stream) {
        if (error == asio::error::operation_aborted) return;
        if (error) {
          const bool outOfDescriptors = error == asio::error::no_descriptors ||
                                        error.value() == ENFILE || error.value() == ENOBUFS ||
                                        error.value() == ENOMEM;
          dropped(error.message(), outOfDescriptors);
          return;
        }
        std::string refusal;
        try {
          const uint32_t peer = transport::peerUser(stream);
          if (state_->settings.refuseEveryPeer) {
            refusal = "user " + std::to_string(peer) + " (every peer refused for a test)";
          } else if (peer != transport::ownUser()) {
            refusal = "user " + std::to_string(peer);
          }
        } catch (const transport::TransportError& problem) {
          refusal = problem.what();
        }
        if (refusal.empty()) {
          admitted(std::move(stream));
          return;
        }
        log("refused a connection of " + refusal + ": only the agent's own user may connect");
        acceptNext(admitted, dropped);
      });
}

void ListeningEndpoint::close() {
  std::error_code ignored;
  state_->acceptor.close(ignored);
}

void ListeningEndpoint::endConnection(transport::Stream::native_handle_type connection) {
  ::shutdown(connection, SHUT_RDWR);
}

struct ParentWatch::State {
  State(asio::io_context& io, int64_t watched, std::function<void()> whenGone)
      : parent(watched), gone(std::move(whenGone)), timer(io) {}

  void watch() {
    timer.expires_after(kParentPoll);
    timer.async_wait([this](std::error_code error) {
      if (error) return;
      if (!running(parent)) {
        gone();
        return;
      }
      watch();
    });
  }

  int64_t parent;
  std::function<void()> gone;
  asio::steady_timer timer;
};

ParentWatch::ParentWatch(asio::io_context& io, int64_t parent, std::function<void()> gone)
    : state_(std::make_unique<State>(io, parent, std::move(gone))) {
  state_->watch();
}

ParentWatch::~ParentWatch() = default;

// A process whose parent ends is given to another: the parent has gone when it is no longer
// this process's parent.
bool ParentWatch::running(int64_t parent) { return static_cast<int64_t>(::getppid()) == parent; }

}  // namespace Morvane::agent
