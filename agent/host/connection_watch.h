// The time limit of one client's connection: its thread arms a deadline while it waits for a
// greeting or for the rest of a message, and the listener's thread ends the connection once the
// deadline has passed, so that the blocked read fails.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "transport/endpoint.h"

namespace Morvane::agent {

class ConnectionWatch {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ConnectionWatch(transport::Stream::native_handle_type connection)
      : connection_(connection) {}

  // From the client's thread. `what` is the limit as the log names it.
  void arm(Clock::time_point deadline, std::string what);
  void disarm();
  bool armed() const;
  // The connection is about to close: it is never touched from another thread again.
  void closing();
  // The limit that ended the connection, when one did.
  std::optional<std::string> expired() const;

  // From another thread: ends the connection when its deadline has passed (true then), or at
  // once (`end`, as the agent ends).
  bool endIfLate(Clock::time_point now);
  void end();

 private:
  mutable std::mutex mutex_;
  transport::Stream::native_handle_type connection_;
  bool open_ = true;
  std::optional<Clock::time_point> deadline_;
  std::string limit_;
  bool expired_ = false;
};

}  // namespace Morvane::agent
