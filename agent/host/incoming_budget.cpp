// The shared room of incoming messages.
#include "host/incoming_budget.h"

namespace Morvane::agent {

bool IncomingBudget::take(std::size_t bytes, std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (bytes > limit_) return false;
  const bool room =
      returned_.wait_until(lock, deadline, [&] { return closed_ || held_ <= limit_ - bytes; });
  if (!room || closed_) return false;
  held_ += bytes;
  return true;
}

void IncomingBudget::giveBack(std::size_t bytes) {
  {
    const std::lock_guard lock(mutex_);
    held_ -= bytes;
  }
  returned_.notify_all();
}

void IncomingBudget::close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  returned_.notify_all();
}

}  // namespace Morvane::agent
