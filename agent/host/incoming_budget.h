// The room that the incoming messages of all clients hold together, taken as their bytes arrive
// and given back once each message has been answered.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace Morvane::agent {

class IncomingBudget {
 public:
  explicit IncomingBudget(std::size_t limit) : limit_(limit) {}

  std::size_t limit() const { return limit_; }

  // Takes `bytes` more, waiting up to `deadline` for other clients to give room back; false
  // when none came by then (or never can: more than the whole limit).
  bool take(std::size_t bytes, std::chrono::steady_clock::time_point deadline);
  void giveBack(std::size_t bytes);
  // The agent ends: every wait ends at once, and nothing more is taken.
  void close();

 private:
  std::mutex mutex_;
  std::condition_variable returned_;
  std::size_t limit_;
  std::size_t held_ = 0;
  bool closed_ = false;
};

}  // namespace Morvane::agent
