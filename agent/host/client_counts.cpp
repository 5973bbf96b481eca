// The process's counts of clients.
#include "host/client_counts.h"

#include <mutex>

namespace Morvane::agent {

namespace {
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::mutex mutex;
ClientCounts counts;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)
}  // namespace

void clientArrived() {
  const std::scoped_lock lock(mutex);
  ++counts.now;
  ++counts.sofar;
}

void clientLeft() {
  const std::scoped_lock lock(mutex);
  --counts.now;
}

ClientCounts clientCounts() {
  const std::scoped_lock lock(mutex);
  return counts;
}

}  // namespace Morvane::agent
