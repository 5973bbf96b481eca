// The agent's listening loop: admitted clients each on a thread of their own, and the three
// ends (idle after the last client, the starting process gone, a termination signal).
#include <asio/post.hpp>
#include <asio/signal_set.hpp>
#include <asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <list>
#include <mutex>
#include <optional>

#include "host/agent.h"
#include "host/client_thread.h"
#include "host/connection_watch.h"
#include "host/incoming_budget.h"
#include "host/listener.h"
#include "host/refusals.h"
#include "host/sized_thread.h"
#include "transport/frames.h"

namespace Morvane::agent {

namespace {

constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// Before its first client, an agent waits at least this long for the client that started it.
constexpr std::chrono::milliseconds kFirstClientWait{2000};
// How often the connections' time limits are checked: the precision of those limits.
constexpr auto kDeadlineScan = std::chrono::milliseconds(100);

// The clients being served: their threads, and their connections' watches, through which an end
// or a time limit closes them.
class Clients {
 public:
  explicit Clients(const ClientLimits& limits) : limits_(limits), incoming_(limits.incomingBytes) {}

  // Serves `stream` on a thread of its own. When no thread can be made, the stream comes back,
  // with `problem` saying why.
  template <class Done>
  std::optional<transport::Stream> start(transport::Stream stream, Done done,
                                         std::string& problem) {
    const std::lock_guard lock(mutex_);
    const uint64_t number = ++started_;
    Entry& entry = entries_.emplace_back(std::move(stream));
    try {
      entry.thread = SizedThread(kClientStackBytes, [this, &entry, number, done] {
        serveClient(transport::onOwnReactor(std::move(*entry.stream), quiet_), number,
                    {limits_, incoming_, entry.watch});
        {
          const std::lock_guard finished(mutex_);
          entry.finished = true;
          --active_;
        }
        done();
      });
    } catch (const std::exception& error) {
      problem = error.what();
      std::optional<transport::Stream> back = std::move(entry.stream);
      entries_.pop_back();
      return back;
    }
    ++active_;
    return std::nullopt;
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

  // Ends the connections whose time limit has passed.
  void endLate() {
    const auto now = ConnectionWatch::Clock::now();
    const std::lock_guard lock(mutex_);
    for (Entry& entry : entries_) entry.watch.endIfLate(now);
  }

  // Ends every connection (each thread then releases its client's objects) and waits for them.
  void endAll() {
    incoming_.close();
    {
      const std::lock_guard lock(mutex_);
      for (Entry& entry : entries_) entry.watch.end();
    }
    for (Entry& entry : entries_) entry.thread.join();
    entries_.clear();
  }

 private:
  struct Entry {
    explicit Entry(transport::Stream connection)
        : stream(std::move(connection)), watch(stream->native_handle()) {}
    // Until its thread takes it.
    std::optional<transport::Stream> stream;
    ConnectionWatch watch;
    SizedThread thread;
    bool finished = false;
  };

  // The reactor of the served connections, which no thread runs: a client's messages wake its
  // own thread alone. First, so that it outlives every connection.
  asio::io_context quiet_;
  const ClientLimits& limits_;
  IncomingBudget incoming_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;
  std::size_t active_ = 0;
  uint64_t started_ = 0;
};

class Listener {
 public:
  Listener(const AgentSettings& settings)
      : settings_(settings),
        endpoint_(io_, settings),
        idle_(io_),
        signals_(io_, SIGINT, SIGTERM),
        retry_(io_),
        deadlines_(io_),
        refusals_(io_),
        clients_(settings.limits) {}

  std::string where() const { return endpoint_.where(); }

  std::string run() {
    accept();
    watchDeadlines();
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
    endpoint_.acceptNext([this](transport::Stream stream) { admit(std::move(stream)); },
                         [this](const std::string& problem, bool backOff) {
                           log("a connection dropped at its accepting: " + problem);
                           retryAccepting(backOff);
                         });
  }

  // After a failed accept, at once, or after a pause when the process is out of descriptors
  // (so that the loop never spins while none comes back).
  void retryAccepting(bool backOff) {
    if (!backOff) return accept();
    retry_.expires_after(kAcceptPause);
    retry_.async_wait([this](std::error_code error) {
      if (!error) accept();
    });
  }

  // A client on a thread of its own, or refused with a message it shows when the limit is
  // reached or no thread can be made.
  void admit(transport::Stream stream) {
    clients_.reap();
    idle_.cancel();
    everServed_ = true;
    const std::size_t most = settings_.limits.maxClients;
    std::string problem;
    if (clients_.active() >= most) {
      const std::string limit = std::to_string(most);
      log("refused a client: " + limit + " clients are served already (--max-clients " + limit +
          ")");
      refusals_.refuse(std::move(stream), "the agent serves its limit of " + limit +
                                              " clients at once (--max-clients " + limit + ")");
    } else if (auto back = clients_.start(
                   std::move(stream), [this] { asio::post(io_, [this] { waitIdle(); }); },
                   problem)) {
      log("refused a client: no thread can be made for it: " + problem);
      refusals_.refuse(std::move(*back),
                       "the agent cannot make a thread for another client: " + problem);
    }
    waitIdle();
    accept();
  }

  void watchDeadlines() {
    deadlines_.expires_after(kDeadlineScan);
    deadlines_.async_wait([this](std::error_code error) {
      if (error) return;
      clients_.endLate();
      watchDeadlines();
    });
  }

  void waitIdle() {
    if (clients_.active() > 0 || stopped_) return;
    // Before its first client, an agent waits at least long enough for the client that started
    // it to connect, whatever its idle time.
    idle_.expires_after(everServed_ ? settings_.idle : std::max(settings_.idle, kFirstClientWait));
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
  asio::steady_timer retry_;
  asio::steady_timer deadlines_;
  Refusals refusals_;
  Clients clients_;
  bool stopped_ = false;
  bool everServed_ = false;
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
