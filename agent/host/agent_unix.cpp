// The agent's listening loop on a Unix domain socket: one endpoint per user and name, guarded by
// a lock file; the peer's user checked on every connection; the idle, parent and signal ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <list>
#include <mutex>
#include <thread>

#include "host/agent.h"
#include "host/client_thread.h"
#include "transport/endpoint.h"

namespace Morvane::agent {

namespace {

using Protocol = asio::local::stream_protocol;
using namespace std::chrono_literals;

constexpr auto kParentPoll = 100ms;

// The lock file held for the agent's life; another holder means another agent serves.
class EndpointLock {
 public:
  explicit EndpointLock(const std::string& path)
      : descriptor_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (descriptor_ < 0) {
      throw transport::TransportError("cannot open " + path + ": " + std::strerror(errno));
    }
    held_ = ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
  }
  ~EndpointLock() { ::close(descriptor_); }
  EndpointLock(const EndpointLock&) = delete;
  EndpointLock& operator=(const EndpointLock&) = delete;

  bool held() const { return held_; }

 private:
  int descriptor_;
  bool held_ = false;
};

// The clients being served: their threads, and their sockets so that an end can close them.
class Clients {
 public:
  template <class Done>
  void start(transport::Stream stream, Done done) {
    const std::lock_guard lock(mutex_);
    const uint64_t number = ++started_;
    const int descriptor = stream.native_handle();
    entries_.push_back({std::thread(), descriptor, false});
    Entry& entry = entries_.back();
    ++active_;
    entry.thread = std::thread([this, &entry, number, done, stream = std::move(stream)]() mutable {
      serveClient(std::move(stream), number);
      {
        const std::lock_guard finished(mutex_);
        entry.finished = true;
        --active_;
      }
      done();
    });
  }

  std::size_t active() const {
    const std::lock_guard lock(mutex_);
    return active_;
  }

  // Joins the threads that have ended.
  void reap() {
    std::list<Entry> ended;
    {
      const std::lock_guard lock(mutex_);
      for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        if (it->finished) ended.splice(ended.end(), entries_, it);
        it = next;
      }
    }
    for (Entry& entry : ended) entry.thread.join();
  }

  // Ends every connection (each thread then releases its client's objects) and waits for them.
  void endAll() {
    {
      const std::lock_guard lock(mutex_);
      for (Entry& entry : entries_) {
        if (!entry.finished) ::shutdown(entry.descriptor, SHUT_RDWR);
      }
    }
    for (Entry& entry : entries_) entry.thread.join();
    entries_.clear();
  }

 private:
  struct Entry {
    std::thread thread;
    int descriptor;
    bool finished;
  };

  mutable std::mutex mutex_;
  std::list<Entry> entries_;
  std::size_t active_ = 0;
  uint64_t started_ = 0;
};

class Listener {
 public:
  Listener(const AgentSettings& settings, const transport::Endpoint& endpoint)
      : settings_(settings),
        acceptor_(io_, Protocol::endpoint(endpoint.socket)),
        idle_(io_),
        parent_(io_),
        signals_(io_, SIGINT, SIGTERM) {
    ::chmod(endpoint.socket.c_str(), 0600);
  }

  std::string run() {
    accept();
    waitIdle();
    if (settings_.parent) watchParent();
    signals_.async_wait([this](std::error_code error, int number) {
      if (!error) stop("signal " + std::to_string(number));
    });
    io_.run();
    clients_.endAll();
    return reason_;
  }

 private:
  void accept() {
    acceptor_.async_accept([this](std::error_code error, transport::Stream stream) {
      if (error) {
        if (error != asio::error::operation_aborted) stop("accepting failed: " + error.message());
        return;
      }
      clients_.reap();
      admit(std::move(stream));
      accept();
    });
  }

  void admit(transport::Stream stream) {
    uint32_t peer = 0;
    try {
      peer = transport::peerUser(stream);
    } catch (const transport::TransportError& error) {
      log(std::string("refused a connection: ") + error.what());
      return;
    }
    if (settings_.refuseEveryPeer || peer != transport::ownUser()) {
      log("refused a connection of user " + std::to_string(peer) +
          (settings_.refuseEveryPeer ? " (every peer refused for a test)" : "") +
          ": only the agent's own user may connect");
      return;
    }
    idle_.cancel();
    clients_.start(std::move(stream), [this] { asio::post(io_, [this] { waitIdle(); }); });
  }

  void waitIdle() {
    if (clients_.active() > 0 || stopped_) return;
    idle_.expires_after(settings_.idle);
    idle_.async_wait([this](std::error_code error) {
      if (!error && clients_.active() == 0) stop("idle after the last client");
    });
  }

  void watchParent() {
    parent_.expires_after(kParentPoll);
    parent_.async_wait([this](std::error_code error) {
      if (error) return;
      if (static_cast<int64_t>(::getppid()) != *settings_.parent) {
        stop("the process that started it has ended");
        return;
      }
      watchParent();
    });
  }

  void stop(const std::string& reason) {
    if (stopped_) return;
    stopped_ = true;
    reason_ = reason;
    io_.stop();
  }

  const AgentSettings& settings_;
  asio::io_context io_;
  Protocol::acceptor acceptor_;
  asio::steady_timer idle_;
  asio::steady_timer parent_;
  asio::signal_set signals_;
  Clients clients_;
  bool stopped_ = false;
  std::string reason_;
};

}  // namespace

void log(const std::string& line) {
  std::cerr << "morvane-agent[" << ::getpid() << "]: " << line << std::endl;
}

int serve(const AgentSettings& settings) {
  if (settings.parent && static_cast<int64_t>(::getppid()) != *settings.parent) {
    log("not started: the process that started it has already ended");
    return kExitDone;
  }
  try {
    const transport::Endpoint endpoint =
        transport::userEndpoint(transport::endpointName(settings.endpoint));
    const EndpointLock lock(endpoint.lock);
    if (!lock.held()) {
      log("not started: another agent serves " + endpoint.socket);
      return kExitEndpointServed;
    }
    // A socket left by an agent that died; the lock shows that none serves it now.
    ::unlink(endpoint.socket.c_str());
    Listener listener(settings, endpoint);
    log("serving " + endpoint.socket);
    const std::string reason = listener.run();
    ::unlink(endpoint.socket.c_str());
    log("ended: " + reason);
    return kExitDone;
  } catch (const std::exception& error) {
    log(std::string("failed: ") + error.what());
    return kExitFailed;
  }
}

}  // namespace Morvane::agent
