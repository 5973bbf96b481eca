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
#include <thread>

#include "host/listener.h"

namespace Morvane::agent {

namespace {

using Protocol = asio::local::stream_protocol;
constexpr auto kParentPoll = std::chrono::milliseconds(100);

// How long a starting agent waits for an ending one to let go of the endpoint.
constexpr auto kEndingWait = std::chrono::seconds(10);
constexpr auto kEndingPoll = std::chrono::milliseconds(10);

bool sameFile(int descriptor, const std::string& path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(descriptor, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The lock file held for the agent's life: starting and ending are decided under it. The agent
// that ends removes the file while it still holds it, so a starting agent that locked the
// removed file (it had opened it before) sees that the name no longer leads to it and locks the
// file of that name anew.
class EndpointLock {
 public:
  EndpointLock(const std::string& path, const std::string& socket) : path_(path) {
    const auto deadline = std::chrono::steady_clock::now() + kEndingWait;
    for (;;) {
      descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (descriptor_ < 0) {
        throw transport::TransportError("cannot open " + path + ": " + std::strerror(errno));
      }
      if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
        if (sameFile(descriptor_, path)) return;
      } else if (::access(socket.c_str(), F_OK) == 0 ||
                 std::chrono::steady_clock::now() > deadline) {
        // The holder serves (its socket is there) or has not let go within the wait.
        ::close(descriptor_);
        throw EndpointServed("another agent serves " + socket);
      }
      // Held by an agent that ends (it has taken its socket away already) or starts, or the
      // file locked was removed by the agent that ended: again, shortly.
      ::close(descriptor_);
      std::this_thread::sleep_for(kEndingPoll);
    }
  }
  // Removed while held: see the class.
  ~EndpointLock() {
    ::unlink(path_.c_str());
    ::close(descriptor_);
  }
  EndpointLock(const EndpointLock&) = delete;
  EndpointLock& operator=(const EndpointLock&) = delete;

 private:
  std::string path_;
  int descriptor_ = -1;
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
        lock(endpoint.lock, endpoint.socket),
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
  // The name first: a client from now on finds no agent and starts one, which waits for this
  // one's lock; one that came before is in the queue that the close refuses, and starts anew.
  ::unlink(state_->endpoint.socket.c_str());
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
