// One connection's deadline, and its end from the listener's thread.
#include "host/connection_watch.h"

#include "host/listener.h"

namespace Morvane::agent {

void ConnectionWatch::arm(Clock::time_point deadline, std::string what) {
  const std::lock_guard lock(mutex_);
  deadline_ = deadline;
  limit_ = std::move(what);
}

void ConnectionWatch::disarm() {
  const std::lock_guard lock(mutex_);
  deadline_.reset();
}

bool ConnectionWatch::armed() const {
  const std::lock_guard lock(mutex_);
  return deadline_.has_value();
}

void ConnectionWatch::closing() {
  const std::lock_guard lock(mutex_);
  open_ = false;
}

std::optional<std::string> ConnectionWatch::expired() const {
  const std::lock_guard lock(mutex_);
  if (!expired_) return std::nullopt;
  return limit_;
}

bool ConnectionWatch::endIfLate(Clock::time_point now) {
  const std::lock_guard lock(mutex_);
  if (!open_ || !deadline_ || now < *deadline_ || expired_) return false;
  expired_ = true;
  ListeningEndpoint::endConnection(connection_);
  return true;
}

void ConnectionWatch::end() {
  const std::lock_guard lock(mutex_);
  if (open_) ListeningEndpoint::endConnection(connection_);
}

}  // namespace Morvane::agent
