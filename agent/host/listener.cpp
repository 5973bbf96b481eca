// The agent's listening loop: admitted clients each on a thread of their own, and the three
// ends (idle after the last client, the starting process gone, a termination signal).
#include <asio/post.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>

#include <csignal>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "host/agent.h"
#include "host/client_thread.h"
#include "host/listener.h"

namespace Morvane::agent {

namespace {

// The clients being served: their threads, and their connections so that an end can close them.
class Clients {
 public:
  template <class Done>
  void start(transport::Stream stream, Done done) {
    const std::lock_guard lock(mutex_);
    const uint64_t number = ++started_;
    entries_.push_back({std::thread(), stream.native_handle(), false});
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
        if (!entry.finished) ListeningEndpoint::endConnection(entry.connection);
      }
    }
    for (Entry& entry : entries_) entry.thread.join();
    entries_.clear();
  }

 private:
  struct Entry {
    std::thread thread;
    transport::Stream::native_handle_type connection;
    bool finished;
  };

  mutable std::mutex mutex_;
  std::list<Entry> entries_;
  std::size_t active_ = 0;
  uint64_t started_ = 0;
};

class Listener {
 public:
  Listener(const AgentSettings& settings)
      : settings_(settings), endpoint_(io_, settings), idle_(io_), signals_(io_, SIGINT, SIGTERM) {}

  std::string where() const { return endpoint_.where(); }

  std::string run() {
    accept();
    waitIdle();
    if (settings_.parent) {
      parent_.emplace(io_, *settings_.parent,
                      [this] { stop("the process that started it has ended"); });
    }
    signals_.async_wait([this](std::error_code error, int number) {
      if (!error) stop("signal " + std::to_string(number));
    });
    io_.run();
    endpoint_.close();
    clients_.endAll();
    return reason_;
  }

 private:
  void accept() {
    endpoint_.acceptNext(
        [this](transport::Stream stream) {
          clients_.reap();
          idle_.cancel();
          clients_.start(std::move(stream), [this] { asio::post(io_, [this] { waitIdle(); }); });
          accept();
        },
        [this](const std::string& problem) { stop("accepting failed: " + problem); });
  }

  void waitIdle() {
    if (clients_.active() > 0 || stopped_) return;
    idle_.expires_after(settings_.idle);
    idle_.async_wait([this](std::error_code error) {
      if (!error && clients_.active() == 0) stop("idle after the last client");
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
  ListeningEndpoint endpoint_;
  asio::steady_timer idle_;
  asio::signal_set signals_;
  std::optional<ParentWatch> parent_;
  Clients clients_;
  bool stopped_ = false;
  std::string reason_;
};

}  // namespace

int serve(const AgentSettings& settings) {
  if (settings.parent && !ParentWatch::running(*settings.parent)) {
    log("not started: the process that started it has already ended");
    return kExitDone;
  }
  try {
    Listener listener(settings);
    log("serving " + listener.where());
    const std::string reason = listener.run();
    log("ended: " + reason);
    return kExitDone;
  } catch (const EndpointServed& error) {
    log(std::string("not started: ") + error.what());
    return kExitEndpointServed;
  } catch (const std::exception& error) {
    log(std::string("failed: ") + error.what());
    return kExitFailed;
  }
}

}  // namespace Morvane::agent
